# Which libraries each test area links.
kantero_test_area(common kantero_common)
kantero_test_area(convert rd_bmp rd_gif rd_jpeg rd_mag rd_pi rd_tiff)

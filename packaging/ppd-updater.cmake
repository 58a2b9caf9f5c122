# SPDX-License-Identifier: Apache-2.0
# Writes the PPD updater file from its template with the checksum of the
# driver file the build made (run at build time, after the driver file:
# cmake -DDRIVER_FILE=... -DVERSION=... -DTEMPLATE=... -DOUTPUT=... -P
# ppd-updater.cmake). The file is written only when its text changes, so
# that its modification time changes exactly when the driver file does.
file(SHA256 ${DRIVER_FILE} drv_sha256)
set(KANTERO_DRIVER_ID "kantero.drv ${VERSION}, SHA-256 ${drv_sha256}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)

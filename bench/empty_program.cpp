// SPDX-License-Identifier: Apache-2.0
// Does nothing, but is linked as kantero is, so that its peak memory is the
// floor kantero's is measured against.
int main() { return 0; }

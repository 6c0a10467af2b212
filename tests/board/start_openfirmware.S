/* Start-up of the Open Firmware boards (750 on g3beige, 7400 on mac99):
   OpenBIOS loads the raw image at its link address and calls its first
   byte with the client interface's entry point in r5, the one way out to
   the console and to the end of the run (board_openfirmware.cpp).
   Exceptions stay with OpenBIOS's own vectors; a fault stops the run
   there, without the final PASS line, and the runner's timeout ends it. */
#include "start_common.inc"

	.section .text.start, "ax"
	.globl	_start
_start:
	lis	%r6, openfirmware_entry@ha
	stw	%r5, openfirmware_entry@l(%r6)
	board_common_start
	bl	harness_main

	.section .note.GNU-stack, "", @progbits

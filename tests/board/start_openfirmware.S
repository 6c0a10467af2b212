/* Start-up of the Open Firmware boards (750 on g3beige, 7400 on mac99):
   OpenBIOS loads the raw image at its link address and calls its first
   byte with the client interface's entry point in r5, the one way out to
   the console and to the end of the run (board_openfirmware.cpp).  The
   vectors of the interrupts a fault of the program raises are taken over
   (board_init copies classic_vector into them); those of page
   faults stay OpenBIOS's, which maps memory on demand through them. */
#include "start_common.inc"

	.section .text.start, "ax"
	.globl	_start
_start:
	lis	%r6, openfirmware_entry@ha
	stw	%r5, openfirmware_entry@l(%r6)
	board_common_start
	/* The state the exception handler is to run in: this one. */
	mfmsr	%r3
	lis	%r6, openfirmware_msr@ha
	stw	%r3, openfirmware_msr@l(%r6)
	bl	board_init
	bl	harness_main

	/* Copied to each vector taken over, its first two words patched to
	   load the interrupt's name into r3.  An interrupt turns translation
	   off; rfi turns it back on as the program had it, with SRR0 and
	   SRR1 already read, and enters board_exception on a stack of its
	   own. */
	.section .text, "ax"
	.globl	classic_vector, classic_vector_end
classic_vector:
	lis	%r3, 0
	ori	%r3, %r3, 0
	mfsrr0	%r4
	mfsrr1	%r5
	lis	%r1, __exception_stack_top@ha
	addi	%r1, %r1, __exception_stack_top@l
	lis	%r6, board_exception@ha
	addi	%r6, %r6, board_exception@l
	mtsrr0	%r6
	lis	%r6, openfirmware_msr@ha
	lwz	%r6, openfirmware_msr@l(%r6)
	mtsrr1	%r6
	rfi
classic_vector_end:

	.section .note.GNU-stack, "", @progbits

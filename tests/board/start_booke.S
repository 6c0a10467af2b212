/* Start-up of the Book E boards (e500mc on ppce500, 440EP on bamboo, 460EX
   on sam460ex): qemu enters _start in supervisor mode with translation as
   its initial TLB has it.  Every interrupt of the sixteen Book E vectors is
   sent to board_exception, with its number, SRR0 and SRR1, so that a fault
   ends the run with a report instead of a hang. */
#include "start_common.inc"

	.section .text.start, "ax"
	.globl	_start
_start:
	board_common_start
	/* IVPR holds the vectors' upper half, IVORn each vector's offset. */
	lis	%r3, booke_vectors@h
	mtspr	63, %r3
	.irp	n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
	li	%r3, booke_vectors@l + 16 * \n
	mtspr	400 + \n, %r3
	.endr
	isync
	bl	harness_main

	/* IVPR keeps 16 bits: the table starts on a 64 KiB boundary. */
	.section .text.vectors, "ax"
	.balign	0x10000
booke_vectors:
	.irp	n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
	.balign	16
	li	%r3, \n
	b	booke_vector_common
	.endr
booke_vector_common:
	/* A stack of its own: the fault may be the stack itself. */
	lis	%r1, __exception_stack_top@ha
	addi	%r1, %r1, __exception_stack_top@l
	mfsrr0	%r4
	mfsrr1	%r5
	bl	board_exception

	.section .note.GNU-stack, "", @progbits

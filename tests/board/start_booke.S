/* Start-up of the Book E boards (e500mc on ppce500, 440EP on bamboo, 460EX
   on sam460ex): qemu enters _start in supervisor mode with translation as
   its initial TLB has it.  Every interrupt of the sixteen Book E vectors is
   sent to board_exception, with its name, SRR0 and SRR1, so that a fault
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
	bl	board_init
	bl	harness_main

	/* IVPR keeps 16 bits: the table starts on a 64 KiB boundary.  Each
	   vector passes its interrupt's name. */
	.section .text.vectors, "ax"
	.balign	0x10000
booke_vectors:
	.irp	n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
	.balign	16
	lis	%r3, booke_interrupt_\n@ha
	addi	%r3, %r3, booke_interrupt_\n@l
	b	booke_vector_common
	.endr
booke_vector_common:
	/* A stack of its own: the fault may be the stack itself. */
	lis	%r1, __exception_stack_top@ha
	addi	%r1, %r1, __exception_stack_top@l
	mfsrr0	%r4
	mfsrr1	%r5
	bl	board_exception

	.section .rodata
booke_interrupt_0:	.asciz "critical input"
booke_interrupt_1:	.asciz "machine check"
booke_interrupt_2:	.asciz "data storage"
booke_interrupt_3:	.asciz "instruction storage"
booke_interrupt_4:	.asciz "external input"
booke_interrupt_5:	.asciz "alignment"
booke_interrupt_6:	.asciz "program"
booke_interrupt_7:	.asciz "floating-point unavailable"
booke_interrupt_8:	.asciz "system call"
booke_interrupt_9:	.asciz "auxiliary processor unavailable"
booke_interrupt_10:	.asciz "decrementer"
booke_interrupt_11:	.asciz "fixed-interval timer"
booke_interrupt_12:	.asciz "watchdog timer"
booke_interrupt_13:	.asciz "data TLB error"
booke_interrupt_14:	.asciz "instruction TLB error"
booke_interrupt_15:	.asciz "debug"

	.section .note.GNU-stack, "", @progbits

"""A 32-bit word of which some bits are known, as the fast-path walk
(check_fast_path.py) follows it through the integer instructions that test a
comparison's result in a general-purpose register: mfcr copies the CR into
it, where only the bits the walk's comparisons set are known; rotates,
masks and logic keep what they can; a record form or an integer comparison
then sets a CR field, which is known only when every bit it depends on is.

Bits are numbered as the ISA numbers them: bit 0 is the most significant.
"""

from dataclasses import dataclass

WORD = 0xFFFFFFFF


@dataclass(frozen=True)
class Bits:
    known: int  # 1 where the bit is known
    value: int  # the known bits' values (0 elsewhere)

    def __post_init__(self):
        object.__setattr__(self, "known", self.known & WORD)
        object.__setattr__(self, "value", self.value & self.known)

    @staticmethod
    def exact(value):
        return Bits(WORD, value)

    def full(self):
        return self.known == WORD

    def __invert__(self):
        return Bits(self.known, ~self.value)

    def __and__(self, other):
        # A known 0 on either side makes the result's bit a known 0.
        zeros = (self.known & ~self.value) | (other.known & ~other.value)
        return Bits((self.known & other.known) | zeros, self.value & other.value)

    def __or__(self, other):
        ones = self.value | other.value
        return Bits((self.known & other.known) | ones, ones)

    def __xor__(self, other):
        return Bits(self.known & other.known, self.value ^ other.value)


def rotate(word, n):
    n %= 32
    return ((word << n) | (word >> (32 - n))) & WORD if n else word


def mask(begin, end):
    """The rlwinm mask: ones from bit begin to bit end, wrapping around."""
    m, bit = 0, begin
    while True:
        m |= 1 << (31 - bit)
        if bit == end:
            return m
        bit = (bit + 1) % 32


def rotate_and_mask(bits, n, begin, end):
    """rlwinm: the word rotated left by n, ANDed with the mask; the bits the
    mask clears are known zeros."""
    m = mask(begin, end)
    known = rotate(bits.known, n) | (~m & WORD)
    return Bits(known, rotate(bits.value, n) & m)


def from_cr(cr):
    """mfcr: the CR as a word, known where the walk knows the CR bit."""
    known = value = 0
    for bit in range(32):
        b = cr.get(bit)
        if b is not None:
            known |= 1 << (31 - bit)
            value |= int(b) << (31 - bit)
    return Bits(known, value)


def compared(a, b, signed):
    """The LT, GT and EQ bits of an integer comparison of a with b, or None
    for each when either word is not wholly known."""
    if not (a.full() and b.full()):
        return [None, None, None]
    x, y = a.value, b.value
    if signed:
        x -= (1 << 32) * (x >> 31)
        y -= (1 << 32) * (y >> 31)
    return [x < y, x > y, x == y]

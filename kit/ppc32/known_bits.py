"""A 32-bit word of which some bits are known, as the fast-path walk
(walk.py) follows it through the integer instructions that test a
comparison's result in a general-purpose register: mfcr copies the CR into
it, where only the bits the walk's comparisons set are known; rotates,
masks and logic keep what they can; a record form or an integer comparison
then sets a CR field, which is known only when every bit it depends on is.

Each bit not known keeps where it came from (`why`, a phrase: "n", "a word
loaded by ... at 0x..."), so that a check that meets it can say what it
could not know, not only that it could not.

Bits are numbered as the ISA numbers them: bit 0 is the most significant.
"""

from dataclasses import dataclass

WORD = 0xFFFFFFFF
UNSAID = "a value the walk does not know"


def _bit(n):
    """The mask of ISA bit n."""
    return 1 << (31 - n)


@dataclass(frozen=True)
class Bits:
    known: int  # 1 where the bit is known
    value: int  # the known bits' values (0 elsewhere)
    # Where each bit not known came from, by ISA bit number (None: UNSAID).
    why: tuple = None

    def __post_init__(self):
        object.__setattr__(self, "known", self.known & WORD)
        object.__setattr__(self, "value", self.value & self.known)

    @staticmethod
    def exact(value):
        return Bits(WORD, value)

    @staticmethod
    def unknown(why):
        return Bits(0, 0, (why,) * 32)

    def full(self):
        return self.known == WORD

    def origin(self, n):
        """Where bit n came from, when it is not known."""
        return self.why[n] if self.why else UNSAID

    def first_unknown(self):
        """Where the first bit not known came from, or None."""
        for n in range(32):
            if not self.known & _bit(n):
                return self.origin(n)
        return None

    def _merged(self, other, known):
        """The origins of the result's unknown bits: this word's where its
        own bit is unknown, the other's elsewhere."""
        return tuple(None if known & _bit(n) else
                     self.origin(n) if not self.known & _bit(n) else other.origin(n)
                     for n in range(32))

    def __invert__(self):
        return Bits(self.known, ~self.value, self.why)

    def __and__(self, other):
        # A known 0 on either side makes the result's bit a known 0.
        zeros = (self.known & ~self.value) | (other.known & ~other.value)
        known = (self.known & other.known) | zeros
        return Bits(known, self.value & other.value, self._merged(other, known))

    def __or__(self, other):
        ones = self.value | other.value
        known = (self.known & other.known) | ones
        return Bits(known, ones, self._merged(other, known))

    def __xor__(self, other):
        # A bit of either side not known leaves the result's bit unknown.
        known = self.known & other.known
        return Bits(known, self.value ^ other.value, self._merged(other, known))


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
    # Rotated left by n, bit i of the result is bit i + n of the word.
    why = tuple(bits.origin((i + n) % 32) for i in range(32))
    return Bits(known, rotate(bits.value, n) & m, why)


def from_cr(cr, why):
    """mfcr: the CR as a word, known where the walk knows the CR bit; an
    unknown bit's origin is why(bit), the CR bit's own."""
    known = value = 0
    for bit in range(32):
        b = cr.get(bit)
        if b is not None:
            known |= _bit(bit)
            value |= int(b) << (31 - bit)
    return Bits(known, value,
                tuple(None if known & _bit(bit) else why(bit) for bit in range(32)))


def compared(a, b, signed):
    """The LT, GT and EQ bits of an integer comparison of a with b, or None
    for each when either word is not wholly known (a.first_unknown() or
    b's then says why)."""
    if not (a.full() and b.full()):
        return [None, None, None]
    x, y = a.value, b.value
    if signed:
        x -= (1 << 32) * (x >> 31)
        y -= (1 << 32) * (y >> 31)
    return [x < y, x > y, x == y]

#pragma once
// The scanner's bulk steps over a piece of bytes, with SIMD where the
// processor has it (AVX-512 or AVX2 chosen at run time). Inside the core only.
#include <cstddef>
#include <vector>

namespace rune::kernels {

// The ways of skipping quiet stretches; each finds the same words.
// avx512_groups takes eight blocks at once where the processor also has the
// AVX-512 population and leading-zero counts.
enum class Kernel { portable, sse2, avx2, avx512bw, avx512_groups };

// Those this build and processor can run, the best last (the one used
// unless another is asked for).
std::vector<Kernel> available_kernels();
// The scan skips with that kernel from now on: the tests and fuzz targets
// run each kernel the machine has in turn.
void use_kernel(Kernel kernel);

// Where an empty candidate starts to grow: the first index i >= from whose
// byte is accepted and whose next byte is zero (size - 1 when there is none).
// Starts that die at once are settled in bulk; only their wordlike flag stays.
std::size_t find_word_start(const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest,
                            bool& wordlike);

// Skips, with an empty candidate, over stretches where no word can be
// handed on; returns where the pair-by-pair scan must go on.
std::size_t skip_quiet_stretches(const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest,
                                 bool& wordlike);

// How many pairs from `from` on, one after the other, are text: an
// accepted byte, then a zero byte (each is appended to the candidate).
std::size_t text_pairs(const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest);
// The low bytes of count text pairs written to out; whether one is a letter.
bool low_bytes(const unsigned char* pairs, std::size_t count, char* out);

// The first index in [from, size) whose byte is not zero, or size.
std::size_t find_nonzero(const unsigned char* data, std::size_t from, std::size_t size);

} // namespace rune::kernels

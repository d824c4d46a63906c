#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// A small generator of our own (splitmix64) so that a seed gives the same site with every compiler and
// standard library; std:: distributions are allowed to differ between implementations.
class CSiteRandom
{
public:
    explicit CSiteRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Inclusive on both ends.
    int Range(int low, int high)
    {
        if (high <= low)
            return low;
        const auto span = static_cast<std::uint64_t>(high - low) + 1;
        return low + static_cast<int>(Next() % span);
    }

    double Real(double low, double high)
    {
        return low + (high - low) * (static_cast<double>(Next() >> 11) / 9007199254740992.0);
    }

    bool Chance(int percent) { return Range(1, 100) <= percent; }

    template <typename T> const T& Pick(const std::vector<T>& items) { return items[Next() % items.size()]; }

    static std::uint64_t Hash(std::uint64_t seed, std::string_view text, std::uint64_t salt = 0)
    {
        std::uint64_t h = 0xCBF29CE484222325ull ^ (seed * 0x100000001B3ull);
        for (unsigned char c : text)
            h = (h ^ c) * 0x100000001B3ull;
        CSiteRandom mix(h ^ (salt * 0x9E3779B97F4A7C15ull));
        return mix.Next();
    }

private:
    std::uint64_t m_state;
};

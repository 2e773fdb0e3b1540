// The body's read loop with stand-ins that offer more than one read may take:
// WinINet never offers more than 8,192 bytes at once, so only here does the
// 29,999-byte cap meet a read. Under AddressSanitizer a zero written past the
// transfer buffer fails the test.
#include "update/HttpBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A body without zero bytes, different at every position.
std::string Generated(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
    return text;
}

class OfferedBody final : public BodySource {
public:
    OfferedBody(std::string body, uint32_t offer) : m_body(std::move(body)), m_offer(offer) {}

    bool QueryAvailable(uint32_t& available) override
    {
        if (m_failAt && m_at >= m_failAt)
            return false;
        available = static_cast<uint32_t>(std::min<size_t>(m_offer, m_body.size() - m_at));
        return true;
    }
    bool Read(char* buffer, uint32_t toRead, uint32_t& bytesRead) override
    {
        asked.push_back(toRead);
        // Fills all it is allowed to, whatever was offered.
        bytesRead = static_cast<uint32_t>(std::min<size_t>(toRead, m_body.size() - m_at));
        std::memcpy(buffer, m_body.data() + m_at, bytesRead);
        m_at += bytesRead;
        return true;
    }
    bool Overdue() override { return m_overdueAt && m_at >= m_overdueAt; }

    void FailAfter(size_t bytes) { m_failAt = bytes; }
    void OverdueAfter(size_t bytes) { m_overdueAt = bytes; }

    std::vector<uint32_t> asked;

private:
    std::string m_body;
    size_t m_at = 0;
    uint32_t m_offer;
    size_t m_failAt = 0;
    size_t m_overdueAt = 0;
};

TEST(HttpBodyTest, NoReadAsksForMoreThanTheCapAndTheTextComesBackWhole)
{
    const struct {
        size_t size;
        uint32_t offer;
    } cases[] = {
        {29999, 1 << 20},
        {30000, 1 << 20},
        {250000, 65536},
        {250000, 30000},
        {kMaxBodySize, kMaxBodySize},
    };
    for (const auto& c : cases) {
        const std::string body = Generated(c.size);
        OfferedBody source(body, c.offer);
        EXPECT_EQ(ReadBodyText(source).str(), body) << c.size << " offered " << c.offer;
        ASSERT_FALSE(source.asked.empty());
        EXPECT_EQ(*std::max_element(source.asked.begin(), source.asked.end()), kMaxReadSize) << c.size;
        // Full reads while the offer lasts, then the rest, then the empty read.
        EXPECT_EQ(source.asked.size(), c.size / kMaxReadSize + (c.size % kMaxReadSize ? 2 : 1)) << c.size;
    }
}

TEST(HttpBodyTest, AZeroByteInAFullReadDropsTheRestOfThatReadOnly)
{
    std::string body = Generated(70000);
    body[10] = '\0';
    OfferedBody source(body, 1 << 20);
    EXPECT_EQ(ReadBodyText(source).str(), body.substr(0, 10) + body.substr(kMaxReadSize));
}

TEST(HttpBodyTest, HowTheReadingEnds)
{
    const std::string body = Generated(100000);
    {
        OfferedBody source(body, 65536);
        source.FailAfter(kMaxReadSize * 2);
        EXPECT_EQ(ReadBodyText(source).str(), body.substr(0, kMaxReadSize * 2)) << "a failing call keeps the text read";
    }
    {
        OfferedBody source(body, 65536);
        source.OverdueAfter(kMaxReadSize);
        EXPECT_EQ(ReadBodyText(source).str(), "") << "a transfer past its limit gives nothing";
    }
    {
        OfferedBody source(Generated(kMaxBodySize + 1), 1 << 20);
        EXPECT_EQ(ReadBodyText(source).str(), "") << "a body over 4 MiB gives nothing";
    }
}

}  // namespace

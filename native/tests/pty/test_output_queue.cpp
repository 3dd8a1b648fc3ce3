#include <gtest/gtest.h>

#include "pty/output_queue.h"

namespace pimlet {
namespace {

TEST(OutputQueue, HandsOverChunksInOrderAsOneBufferAndEmptiesItself) {
    OutputQueue queue(100);
    queue.push("ab");
    queue.push("cd");
    queue.push("e");
    bool was_full = true;
    EXPECT_EQ(queue.take_all(&was_full), "abcde");
    EXPECT_FALSE(was_full);
    EXPECT_EQ(queue.take_all(), "");
}

TEST(OutputQueue, ReportsFullAtCapacityAndRoomAgainOnceTaken) {
    OutputQueue queue(4);
    queue.push("abc");
    EXPECT_TRUE(queue.has_room());
    queue.push("defg");  // a chunk is never split or refused: the reader just stops after it
    EXPECT_FALSE(queue.has_room());
    bool was_full = false;
    EXPECT_EQ(queue.take_all(&was_full), "abcdefg");
    EXPECT_TRUE(was_full);
    EXPECT_TRUE(queue.has_room());
}

}  // namespace
}  // namespace pimlet

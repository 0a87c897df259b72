// The web host's messages: lines of JSON, cut wherever the socket cuts them,
// with a bound on a line.

#include <gtest/gtest.h>

#include "ui/webhost/WebHostProtocol.h"

namespace zefo::webhost {
namespace {

// Drains every whole message the reader holds now and collects each one's "op" in order. It stops
// at the first Next() that gives nothing, so an unfinished last line stays in the reader until a
// later Append completes it.
QStringList Ops(TMessageReader& reader) {
  QStringList ops;
  while (std::optional<QJsonObject> message = reader.Next())
    ops << message->value(QStringLiteral("op")).toString();
  return ops;
}

TEST(WebHostProtocolTest, MessagesComeWholeHoweverTheBytesArrive) {
  // The url holds a newline inside a JSON string value, so passing this test also shows that such
  // a newline does not end a line. The Chinese text puts multi-byte UTF-8 into the stream.
  const QByteArray bytes = Encode({{"op", "view"}, {"id", 1}, {"url", "http://a/b?c=d\ne"}}) +
                           Encode({{"op", "call"}, {"text", QStringLiteral("名字")}});
  // Every cut of the two messages, one byte at a time included.
  for (int cut = 0; cut <= bytes.size(); ++cut) {
    // A fresh reader for each cut. Cut 0 sends everything in the second Append, and cut ==
    // bytes.size() sends everything in the first, so both extremes are covered.
    TMessageReader reader;
    reader.Append(bytes.left(cut));
    QStringList ops = Ops(reader);
    reader.Append(bytes.mid(cut));
    ops += Ops(reader);
    EXPECT_EQ(ops, QStringList({QStringLiteral("view"), QStringLiteral("call")})) << "cut at " << cut;
  }
  TMessageReader reader;
  // Single bytes also split the UTF-8 of the Chinese text, so the text only comes back right if
  // decoding waits for the whole line.
  for (const char c : bytes) reader.Append(QByteArray(1, c));
  const std::optional<QJsonObject> first = reader.Next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->value(QStringLiteral("url")).toString(), QStringLiteral("http://a/b?c=d\ne"));
  EXPECT_EQ(reader.Next()->value(QStringLiteral("text")).toString(), QStringLiteral("名字"));
  EXPECT_FALSE(reader.Next().has_value());
}

TEST(WebHostProtocolTest, LinesThatAreNoObjectAreSkipped) {
  TMessageReader reader;
  reader.Append("not json\n[1,2]\n\n{\"op\":\"size\"}\n{\"op\":");
  EXPECT_EQ(Ops(reader), QStringList{QStringLiteral("size")});
  // The three skipped lines are "not json", the array "[1,2]" and the empty line. The unfinished
  // object at the end is neither returned nor counted; it waits for more bytes.
  EXPECT_EQ(reader.Skipped(), 3);
  EXPECT_FALSE(reader.Failed());
}

TEST(WebHostProtocolTest, ALinePastTheBoundFailsTheStream) {
  struct TCase {
    const char* what;
    QByteArray bytes;
  };
  // The padding alone is kMaxLine bytes, so big is longer than the bound whether or not its
  // newline has arrived.
  const QByteArray big = "{\"op\":\"load\",\"url\":\"" + QByteArray(kMaxLine, 'a') + "\"}";
  for (const TCase& c :
       {TCase{"without its end", big}, TCase{"with its end", big + "\n{\"op\":\"blank\"}\n"}}) {
    TMessageReader reader;
    reader.Append(c.bytes);
    // Without its end, the bound has to be applied to a line still being collected. With its end,
    // the valid message after it is still not returned.
    EXPECT_FALSE(reader.Next().has_value()) << c.what;
    EXPECT_TRUE(reader.Failed()) << c.what;
    reader.Append(Encode({{"op", "blank"}}));
    // Failure is sticky: a well-formed message appended afterwards is not read.
    EXPECT_FALSE(reader.Next().has_value()) << c.what << ": nothing after a failure";
  }
  // Just under the bound is a message.
  TMessageReader reader;
  const QByteArray head = "{\"op\":\"load\",\"url\":\"";
  // head, kMaxLine - head.size() - 2 padding bytes and the closing two bytes add up to exactly
  // kMaxLine bytes before the newline, and that line is still accepted.
  reader.Append(head + QByteArray(kMaxLine - head.size() - 2, 'a') + "\"}\n");
  EXPECT_TRUE(reader.Next().has_value());
}

}  // namespace
}  // namespace zefo::webhost

#include "common/notice.h"

#include <utility>

namespace {

NoticeSink& Sink()
{
    static NoticeSink sink;
    return sink;
}

}  // namespace

NoticeSink SetNoticeSink(NoticeSink sink)
{
    NoticeSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void TimedNotice(const char* caption, const char* text, int ms, int left, int top, int right, int bottom)
{
    // A copy: the sink may install another one while it shows the notice.
    NoticeSink sink = Sink();
    if (sink)
        sink(caption ? caption : "", text ? text : "", ms, NoticeRect {left, top, right, bottom});
}

/*
 * Builds a VYRPreviewSummary from the path, then copies its page, title and parse message into a
 * reply whose other fields keep their defaults.
 */
#include "preview/PreviewProvider.h"

#include "preview/VYRPreviewSummary.h"

PreviewReply PreviewProvider::providePreview(const std::string& path,
                                             const VYRFormatLocale& format) {
    const VYRPreviewSummary summary(path);
    PreviewReply reply;
    reply.title = vyrFileTitle(path);
    reply.data = summary.htmlDocument(format);
    reply.parseMessage = summary.log.parseMessage;
    reply.hasLogRecords = !summary.log.devices.empty();
    return reply;
}

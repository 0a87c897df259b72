#pragma once
// The addresses of the service's web pages the client opens.

#include <QString>

namespace zefo {

// The beginner's guide on the first start, the resource library otherwise.
QString LibraryPageUrl(bool firstLogin);

// The feedback page: the service logs the user in (by the third-party
// name) and goes on to the forum's posting page, whose address travels
// percent-encoded.
QString FeedbackPageUrl(const QString& thirdName);

}  // namespace zefo

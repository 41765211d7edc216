// Watch pages and stream addresses as the test sites serve them.
#pragma once

#include <cstddef>
#include <string>

namespace clipora::test {

// A watch page with the markers the page analysis reads: the id in "swfArgs", the token in the
// full-screen address (left out when `token` is empty) and the title in <title>. A comment pads
// the page to `size` bytes when it is shorter, so that its transfer line can be told apart.
std::string WatchPage(const std::string& id, const std::string& token, std::size_t size = 0,
                      const std::string& title = "Some clip");

// The path and query the stream of the video `id` is requested at.
std::string StreamTarget(const std::string& id, const std::string& token);

// The video id and token of the watch page the end-to-end sites serve: an id of the site's own
// form, a token of its length.
inline const std::string SiteVideoId = "Xy3_kq-9AbC";
inline const std::string SiteToken = "OEgsToPDskJ8mXh4vq2Lw";

}  // namespace clipora::test

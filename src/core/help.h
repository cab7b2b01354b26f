#pragma once
// The user's guide: HTML pages in the folder help/ of the program folder. index.html holds
// the whole guide, one section per help topic (id "topic<N>"); beside it, topic<N>.html
// sends the browser on to that section. A topic is opened through its own page, never as
// "index.html#topic<N>": the desktop's opener (xdg-open) drops the "#..." of a file address.
#include <filesystem>

namespace core {

// The page that opens the guide at `topic`: help/topic<N>.html of `programDir` when it
// exists, else help/index.html (the guide's contents), else an empty path (no guide laid
// out). Names are found in any letter case.
std::filesystem::path HelpTopicPage(const std::filesystem::path& programDir, int topic);

// Opens the guide at `topic` (0: its contents) in the desktop's browser: the page of the
// program folder (core::State().ProgramDir, else the current folder). Tells the user in a
// box, naming the guide's file, when the guide is not laid out, when xdg-open is missing,
// and when xdg-open ends with an error (no browser installed) - the last one a moment
// later, once it has ended.
void OpenHelpTopic(int topic);

}  // namespace core

#pragma once

// FFmpeg's libraries, opened at run time instead of linked. Linked, they and
// the hundred-odd libraries they bring cost the dynamic loader some 40 ms
// before main() runs, ahead of everything else; opened on a thread of their
// own, they load while the window is built, and a start that plays nothing
// (--version) does not wait for them at all.
//
// The engine calls FFmpeg's functions by their own names as ever: this unit
// defines each of them (hidden from the dynamic symbol table, so that FFmpeg's
// libraries never bind their own calls to them) and forwards it to the
// library's function. A forwarder called before the loading has ended waits
// for it; once the loading has failed it returns an error (AVERROR(ENOSYS)
// for an int, null for a pointer) and calls nothing.

#include <QString>

namespace media::ffmpeg {

// Starts opening the libraries on a thread of its own, unless that has begun
// already, and returns at once. Called as soon as the application object
// exists (its own plugins go first: the loader serialises every dlopen); the
// first MediaPlayer calls it too.
void startLoading();

// Waits until the libraries are open and FFmpeg's log is routed into the
// engine's (starting the loading if need be). Empty when FFmpeg is there to
// use, otherwise what is missing, for the user: the library and the loader's
// own words.
const QString &waitUntilLoaded();

// libavfilter, for the tempo filter only: opened on the calling thread the
// first time it is asked for. False when it or one of its functions is
// missing (logged once).
bool loadFilterLibrary();

// For tests of a missing library: `fileName` is opened in place of `library`
// ("libavcodec", "libavfilter", ...). Only before anything starts loading.
void substituteLibraryForTest(const char *library, const char *fileName);

} // namespace media::ffmpeg

#pragma once

// Rows of two texts (a path and a title), compact enough for a playlist of a
// million entries: the texts live in shared blocks, one byte a character for
// Latin-1 text and two for any other, and a row is two small references into
// them. A title that is the end of its path (the file name, as the playlist
// makes it) takes no room of its own. A copy shares the written blocks, so
// handing rows from a list file to the playlist costs no copy of the text.
//
// Either text of a row may be absent (a list file's entry without "filename"
// or "title"); an absent text reads as a null QString.

#include "ListFiles.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace lists {

class TListRows {
public:
  TListRows() = default;
  TListRows(std::initializer_list<TListEntry> Entries);
  TListRows(const std::vector<TListEntry> &Entries);

  int Count() const { return int(FRows.size()); }
  bool IsEmpty() const { return FRows.empty(); }

  QString Path(int Index) const { return Read(FRows[size_t(Index)].Path); }
  QString Title(int Index) const { return Read(FRows[size_t(Index)].Title); }
  TListEntry At(int Index) const { return {Path(Index), Title(Index)}; }
  std::vector<TListEntry> ToVector() const;
  bool HasPath(int Index) const { return FRows[size_t(Index)].Path.Present(); }
  bool HasTitle(int Index) const { return FRows[size_t(Index)].Title.Present(); }
  // Exact text comparison without making a QString.
  bool PathEquals(int Index, QStringView Text) const;
  bool PathsEqual(int Index, const TListRows &Other, int OtherIndex) const;
  // A hash of the path's UTF-16 text (PathHash(i) == HashText(Path(i))).
  std::uint64_t PathHash(int Index) const;
  static std::uint64_t HashText(QStringView Text);

  // One text given to a new row: absent, Latin-1 bytes or UTF-16.
  struct TTextIn {
    enum TKind : std::uint8_t { Absent, Latin1, Utf16 };
    TKind Kind = Absent;
    const void *Data = nullptr;
    qsizetype Size = 0; // in characters
    static TTextIn Of(QStringView Text) { return {Utf16, Text.data(), Text.size()}; }
    static TTextIn OfLatin1(const char *Bytes, qsizetype Size) { return {Latin1, Bytes, Size}; }
    static TTextIn OfOptional(const QString *Text) { return Text ? Of(*Text) : TTextIn{}; }
  };
  // Appends a row; a title equal to the end of the path shares its text.
  void Append(TTextIn Path, TTextIn Title);
  void Append(QStringView Path, QStringView Title) {
    Append(TTextIn::Of(Path), TTextIn::Of(Title));
  }
  void Append(const TListEntry &Entry) { Append(Entry.Path, Entry.Title); }
  // The stored texts of row Index as input for another row; valid while
  // these rows are not changed.
  TTextIn PathIn(int Index) const { return InOf(FRows[size_t(Index)].Path); }
  TTextIn TitleIn(int Index) const { return InOf(FRows[size_t(Index)].Title); }
  // Appends row Index of Other, sharing its text where the blocks allow.
  void AppendRow(const TListRows &Other, int Index);
  void Reserve(int Rows) { FRows.reserve(size_t(Rows)); }

  // Replaces one text of a row; a null Text makes it absent.
  void SetPath(int Index, const QString *Text);
  void SetTitle(int Index, const QString *Text);
  void Delete(int Index);
  void Exchange(int Index1, int Index2);
  void Clear();

  // The bytes the text blocks hold, used or not: what the rows cost beyond
  // their references.
  std::uint64_t BlockBytes() const;

  // The same texts row by row as they read (an absent text reads as an
  // empty one), however they are stored.
  bool operator==(const TListRows &Other) const;

private:
  // Where a text is: its block, its offset in bytes, and its length in
  // characters with two flags above it.
  struct TText {
    std::uint32_t Block = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Meta = 0;
    static constexpr std::uint32_t kPresent = 1u << 31;
    static constexpr std::uint32_t kWide = 1u << 30;
    static constexpr std::uint32_t kSizeMask = kWide - 1;
    bool Present() const { return Meta & kPresent; }
    bool Wide() const { return Meta & kWide; }
    qsizetype Size() const { return qsizetype(Meta & kSizeMask); }
  };
  struct TRow {
    TText Path;
    TText Title;
  };
  struct TBlock {
    std::shared_ptr<char[]> Data;
    std::uint32_t Capacity = 0;
    std::uint32_t Used = 0;
  };

  QString Read(const TText &Text) const;
  TTextIn InOf(const TText &Text) const;
  const char *Bytes(const TText &Text) const {
    return FBlocks[Text.Block].Data.get() + Text.Offset;
  }
  char16_t Unit(const TText &Text, qsizetype I) const;
  TText Store(TTextIn Text);
  TText StoreTitle(const TText &Path, TTextIn Title);
  char *Allocate(qsizetype Bytes, bool Even, std::uint32_t *Block, std::uint32_t *Offset);
  // Exact text, presence included.
  bool Equal(const TText &A, const TListRows &OtherRows, const TText &B) const;
  bool Equal(const TText &A, QStringView B) const;
  void Forget(const TText &Text);
  void CompactIfWasteful();

  std::vector<TRow> FRows;
  std::vector<TBlock> FBlocks;
  // The block short texts go into, -1 before the first.
  std::int64_t FFill = -1;
  // Bytes of text no row refers to any more (deleted or replaced rows).
  std::uint64_t FGarbage = 0;
  std::uint64_t FStored = 0;
};

// The paths of some rows as a set, for the exact-text duplicate check over a
// list of any length: an open-addressed table of row numbers, no copy of the
// text. The rows must outlive the set and keep their order while it is used.
class TPathSet {
public:
  explicit TPathSet(const TListRows &Rows);
  // Adds row Index unless an equal path is in the set; true when it was added.
  bool Insert(int Index);
  bool Contains(QStringView Path) const;

private:
  struct TSlot {
    std::int32_t Row = -1;
    std::uint32_t Hash = 0;
  };
  void Grow();
  const TListRows &FRows;
  std::vector<TSlot> FSlots;
  size_t FUsed = 0;
};

} // namespace lists

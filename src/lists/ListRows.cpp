#include "ListRows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace lists {

namespace {

// Texts go into blocks of this size; a longer text gets a block of its own,
// so a block never wastes more than the tail it could not fill.
constexpr std::uint32_t kBlockBytes = 256 * 1024;
constexpr std::uint32_t kOwnBlockFrom = 64 * 1024;
// Deleted text is given back by rewriting the blocks once it is both this
// large and more than the text still in use.
constexpr std::uint64_t kCompactFrom = 32u << 20;

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

bool AllLatin1(const char16_t *Units, qsizetype Size) {
  char16_t any = 0;
  for (qsizetype i = 0; i < Size; ++i)
    any |= Units[i];
  return any < 0x100;
}

std::uint64_t Mix(std::uint64_t H) {
  H ^= H >> 33;
  H *= 0xff51afd7ed558ccdull;
  H ^= H >> 33;
  H *= 0xc4ceb9fe1a85ec53ull;
  H ^= H >> 33;
  return H;
}

} // namespace

TListRows::TListRows(std::initializer_list<TListEntry> Entries) {
  FRows.reserve(Entries.size());
  for (const TListEntry &e : Entries)
    Append(e);
}

TListRows::TListRows(const std::vector<TListEntry> &Entries) {
  FRows.reserve(Entries.size());
  for (const TListEntry &e : Entries)
    Append(e);
}

std::vector<TListEntry> TListRows::ToVector() const {
  std::vector<TListEntry> out;
  out.reserve(FRows.size());
  for (int i = 0; i < Count(); ++i)
    out.push_back(At(i));
  return out;
}

QString TListRows::Read(const TText &Text) const {
  if (!Text.Present())
    return QString();
  if (Text.Size() == 0)
    return QStringLiteral("");
  if (Text.Wide())
    return QString(reinterpret_cast<const QChar *>(Bytes(Text)), Text.Size());
  return QString::fromLatin1(Bytes(Text), Text.Size());
}

char16_t TListRows::Unit(const TText &Text, qsizetype I) const {
  const char *p = Bytes(Text);
  if (Text.Wide()) {
    char16_t c;
    std::memcpy(&c, p + 2 * I, 2);
    return c;
  }
  return char16_t(static_cast<unsigned char>(p[I]));
}

char *TListRows::Allocate(qsizetype Size, bool Even, std::uint32_t *Block, std::uint32_t *Offset) {
  if (Size >= qsizetype(kOwnBlockFrom)) {
    FBlocks.push_back({std::shared_ptr<char[]>(new char[size_t(Size)]), std::uint32_t(Size),
                       std::uint32_t(Size)});
    *Block = std::uint32_t(FBlocks.size() - 1);
    *Offset = 0;
    return FBlocks.back().Data.get();
  }
  // A block another copy shares is never written again: start a new one.
  const auto start = [&](const TBlock &b) { return b.Used + (Even ? b.Used & 1u : 0u); };
  const bool fits = FFill >= 0 && FBlocks[size_t(FFill)].Data.use_count() == 1 &&
                    start(FBlocks[size_t(FFill)]) + Size <= FBlocks[size_t(FFill)].Capacity;
  if (!fits) {
    FBlocks.push_back({std::shared_ptr<char[]>(new char[kBlockBytes]), kBlockBytes, 0});
    FFill = std::int64_t(FBlocks.size() - 1);
  }
  TBlock &b = FBlocks[size_t(FFill)];
  // Two-byte text starts at an even offset, so it reads as QChar in place.
  *Block = std::uint32_t(FFill);
  *Offset = start(b);
  b.Used = *Offset + std::uint32_t(Size);
  return b.Data.get() + *Offset;
}

TListRows::TText TListRows::Store(TTextIn In) {
  TText t;
  if (In.Kind == TTextIn::Absent)
    return t;
  if (In.Size > qsizetype(TText::kSizeMask))
    throw std::length_error("a list text is too long");
  t.Meta = TText::kPresent | std::uint32_t(In.Size);
  if (In.Size == 0)
    return t;
  const auto *units = static_cast<const char16_t *>(In.Data);
  const bool wide = In.Kind == TTextIn::Utf16 && !AllLatin1(units, In.Size);
  const qsizetype bytes = wide ? 2 * In.Size : In.Size;
  char *to = Allocate(bytes, wide, &t.Block, &t.Offset);
  if (wide) {
    t.Meta |= TText::kWide;
    std::memcpy(to, units, size_t(bytes));
  } else if (In.Kind == TTextIn::Latin1) {
    std::memcpy(to, In.Data, size_t(bytes));
  } else {
    for (qsizetype i = 0; i < In.Size; ++i)
      to[i] = char(units[i]);
  }
  FStored += std::uint64_t(bytes);
  return t;
}

TListRows::TText TListRows::StoreTitle(const TText &Path, TTextIn Title) {
  if (Title.Kind != TTextIn::Absent && Title.Size > 0 && Path.Present() &&
      Title.Size <= Path.Size()) {
    const qsizetype from = Path.Size() - Title.Size;
    bool tail = true;
    if (Title.Kind == TTextIn::Latin1 && !Path.Wide()) {
      tail = std::memcmp(Bytes(Path) + from, Title.Data, size_t(Title.Size)) == 0;
    } else {
      for (qsizetype i = 0; i < Title.Size && tail; ++i) {
        const char16_t c = Title.Kind == TTextIn::Latin1
                               ? char16_t(static_cast<const unsigned char *>(Title.Data)[i])
                               : static_cast<const char16_t *>(Title.Data)[i];
        tail = Unit(Path, from + i) == c;
      }
    }
    if (tail) {
      TText t = Path;
      t.Offset += std::uint32_t(Path.Wide() ? 2 * from : from);
      t.Meta = (Path.Meta & ~TText::kSizeMask) | std::uint32_t(Title.Size);
      return t;
    }
  }
  return Store(Title);
}

void TListRows::Append(TTextIn Path, TTextIn Title) {
  TRow r;
  r.Path = Store(Path);
  r.Title = StoreTitle(r.Path, Title);
  FRows.push_back(r);
}

TListRows::TTextIn TListRows::InOf(const TText &Text) const {
  if (!Text.Present())
    return {};
  const char *bytes = Text.Size() > 0 ? Bytes(Text) : "";
  if (Text.Wide())
    return {TTextIn::Utf16, bytes, Text.Size()};
  return TTextIn::OfLatin1(bytes, Text.Size());
}

void TListRows::AppendRow(const TListRows &Other, int Index) {
  if (&Other == this) {
    FRows.push_back(FRows[size_t(Index)]);
    return;
  }
  Append(Other.PathIn(Index), Other.TitleIn(Index));
}

bool TListRows::Equal(const TText &A, const TListRows &OtherRows, const TText &B) const {
  if (A.Present() != B.Present() || A.Size() != B.Size())
    return false;
  const qsizetype n = A.Size();
  if (n == 0)
    return true;
  if (A.Wide() == B.Wide())
    return std::memcmp(Bytes(A), OtherRows.Bytes(B), size_t(A.Wide() ? 2 * n : n)) == 0;
  for (qsizetype i = 0; i < n; ++i)
    if (Unit(A, i) != OtherRows.Unit(B, i))
      return false;
  return true;
}

bool TListRows::Equal(const TText &A, QStringView B) const {
  if (!A.Present() || A.Size() != B.size())
    return false;
  const qsizetype n = A.Size();
  if (A.Wide())
    return n == 0 || std::memcmp(Bytes(A), B.utf16(), size_t(2 * n)) == 0;
  const auto *p = reinterpret_cast<const unsigned char *>(n ? Bytes(A) : "");
  for (qsizetype i = 0; i < n; ++i)
    if (char16_t(p[i]) != B[i].unicode())
      return false;
  return true;
}

bool TListRows::PathEquals(int Index, QStringView Text) const {
  return Equal(FRows[size_t(Index)].Path, Text);
}

bool TListRows::PathsEqual(int Index, const TListRows &Other, int OtherIndex) const {
  return Equal(FRows[size_t(Index)].Path, Other, Other.FRows[size_t(OtherIndex)].Path);
}

std::uint64_t TListRows::HashText(QStringView Text) {
  std::uint64_t h = kFnvOffset;
  for (QChar c : Text)
    h = (h ^ c.unicode()) * kFnvPrime;
  return h;
}

std::uint64_t TListRows::PathHash(int Index) const {
  const TText &t = FRows[size_t(Index)].Path;
  std::uint64_t h = kFnvOffset;
  if (!t.Present() || t.Size() == 0)
    return h;
  if (t.Wide()) {
    for (qsizetype i = 0; i < t.Size(); ++i)
      h = (h ^ Unit(t, i)) * kFnvPrime;
  } else {
    const auto *p = reinterpret_cast<const unsigned char *>(Bytes(t));
    for (qsizetype i = 0; i < t.Size(); ++i)
      h = (h ^ p[i]) * kFnvPrime;
  }
  return h;
}

void TListRows::Forget(const TText &Text) {
  if (Text.Present())
    FGarbage += std::uint64_t(Text.Wide() ? 2 * Text.Size() : Text.Size());
}

void TListRows::SetPath(int Index, const QString *Text) {
  const TText stored = Store(TTextIn::OfOptional(Text));
  Forget(FRows[size_t(Index)].Path);
  FRows[size_t(Index)].Path = stored;
  CompactIfWasteful();
}

void TListRows::SetTitle(int Index, const QString *Text) {
  const TText stored = Store(TTextIn::OfOptional(Text));
  Forget(FRows[size_t(Index)].Title);
  FRows[size_t(Index)].Title = stored;
  CompactIfWasteful();
}

void TListRows::Delete(int Index) {
  Forget(FRows[size_t(Index)].Path);
  Forget(FRows[size_t(Index)].Title);
  FRows.erase(FRows.begin() + Index);
  CompactIfWasteful();
}

void TListRows::Exchange(int Index1, int Index2) {
  std::swap(FRows[size_t(Index1)], FRows[size_t(Index2)]);
}

void TListRows::Clear() {
  FRows.clear();
  FBlocks.clear();
  FFill = -1;
  FGarbage = 0;
  FStored = 0;
}

void TListRows::CompactIfWasteful() {
  // Garbage is counted generously (a shared title counts as its own text),
  // so this may come a little early; never late.
  if (FGarbage < kCompactFrom || FGarbage < FStored - std::min(FStored, FGarbage))
    return;
  TListRows fresh;
  fresh.FRows.reserve(FRows.size());
  for (int i = 0; i < Count(); ++i)
    fresh.AppendRow(*this, i);
  *this = std::move(fresh);
}

std::uint64_t TListRows::BlockBytes() const {
  std::uint64_t bytes = 0;
  for (const TBlock &b : FBlocks)
    bytes += b.Capacity;
  return bytes;
}

bool TListRows::operator==(const TListRows &Other) const {
  if (Count() != Other.Count())
    return false;
  const auto same = [&](const TText &a, const TText &b) {
    return a.Size() == 0 && b.Size() == 0 ? true
           : a.Present() && b.Present()   ? Equal(a, Other, b)
                                          : false;
  };
  for (size_t i = 0; i < FRows.size(); ++i)
    if (!same(FRows[i].Path, Other.FRows[i].Path) || !same(FRows[i].Title, Other.FRows[i].Title))
      return false;
  return true;
}

TPathSet::TPathSet(const TListRows &Rows) : FRows(Rows) {
  size_t size = 16;
  while (size < size_t(Rows.Count()) * 2)
    size *= 2;
  FSlots.resize(size);
}

void TPathSet::Grow() {
  std::vector<TSlot> old(FSlots.size() * 2);
  old.swap(FSlots);
  const size_t mask = FSlots.size() - 1;
  for (const TSlot &s : old) {
    if (s.Row < 0)
      continue;
    size_t i = Mix(FRows.PathHash(s.Row)) & mask;
    while (FSlots[i].Row >= 0)
      i = (i + 1) & mask;
    FSlots[i] = s;
  }
}

bool TPathSet::Insert(int Index) {
  if ((FUsed + 1) * 2 > FSlots.size())
    Grow();
  const std::uint64_t h = Mix(FRows.PathHash(Index));
  const size_t mask = FSlots.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    TSlot &s = FSlots[i];
    if (s.Row < 0) {
      s = {Index, std::uint32_t(h >> 32)};
      ++FUsed;
      return true;
    }
    if (s.Hash == std::uint32_t(h >> 32) && FRows.PathsEqual(s.Row, FRows, Index))
      return false;
  }
}

bool TPathSet::Contains(QStringView Path) const {
  const std::uint64_t h = Mix(TListRows::HashText(Path));
  const size_t mask = FSlots.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const TSlot &s = FSlots[i];
    if (s.Row < 0)
      return false;
    if (s.Hash == std::uint32_t(h >> 32) && FRows.PathEquals(s.Row, Path))
      return true;
  }
}

} // namespace lists

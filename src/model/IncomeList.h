#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Money.h"

class mTDocumentStorage;

// One income from one source: its figures. Its source name is kept by the
// list that holds it (TIncomeList::SourceName).
class TPercent {
public:
  std::int32_t Code = 0;
  Money TaxWithheld;
  Money Amount;
  Money Rate;  // percent; 30 for every entry of the 30 % list
  Money TaxableAmount;

  // Bytes of the stream of entry number k with that source name.
  std::uint64_t StoredSize(std::uint32_t k, std::string_view sourceName) const;
  void SaveToStorage(mTDocumentStorage& storage, std::uint16_t k, std::string_view sourceName) const;
  void LoadFromStorage(mTDocumentStorage& storage, std::uint16_t k, std::string& sourceName);
};

// A list of incomes. A declaration may hold 65 535 of them: the entries lie
// side by side in one array and their source names one after the other in
// one buffer, so that loading or freeing a list costs a few allocations, not
// one or two per entry. Adding to a list may move its entries, and changing
// a name may move the names: a reference to an entry, or a name taken from
// SourceName, holds until the list is next changed.
//
// Indexes outside the list throw std::out_of_range, except with operator[].
class TIncomeList {
public:
  TIncomeList() = default;
  TIncomeList(const TIncomeList& other);
  TIncomeList& operator=(const TIncomeList& other);
  TIncomeList(TIncomeList&& other) noexcept;
  TIncomeList& operator=(TIncomeList&& other) noexcept;
  ~TIncomeList();
  void swap(TIncomeList& other) noexcept;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  TPercent& operator[](std::size_t i) { return entries_[i]; }
  const TPercent& operator[](std::size_t i) const { return entries_[i]; }
  TPercent& At(std::size_t i);
  const TPercent& At(std::size_t i) const;
  TPercent& back() { return entries_.back(); }
  const TPercent& back() const { return entries_.back(); }
  // The figures of every entry in turn.
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  std::string_view SourceName(std::size_t i) const;
  void SetSourceName(std::size_t i, std::string_view name);
  // Bytes of all the source names together.
  std::size_t SourceNameBytes() const { return live_; }

  // Adds an entry at the end; returns its index.
  std::size_t Add(const TPercent& entry = {}, std::string_view sourceName = {});
  void Delete(std::size_t i);
  void clear();
  void reserve(std::size_t entries, std::size_t nameBytes = 0);
  // Entries with no name beyond the first n go; more are added empty.
  void resize(std::size_t n);

private:
  struct TName {
    std::uint32_t at = 0;
    std::uint32_t size = 0;
  };

  char* Room(std::size_t bytes);
  void Regrow(std::size_t atLeast);
  void Free();

  std::vector<TPercent> entries_;
  std::vector<TName> names_;  // one for each entry
  std::unique_ptr<char[]> text_;
  std::size_t used_ = 0;      // bytes of text_ taken, freed names included
  std::size_t capacity_ = 0;  // bytes of text_
  std::size_t live_ = 0;      // bytes of the names still in use
};

#include "model/DeclClass.h"

#include <atomic>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

std::size_t At(const TIncomeList& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size())
    throw std::out_of_range("Income index " + std::to_string(index) + " outside the list");
  return static_cast<std::size_t>(index);
}

int Add(TIncomeList& list) {
  list.push_back(std::make_unique<TPercent>());
  return static_cast<int>(list.size()) - 1;
}

void Put(TIncomeList& list, int index, std::unique_ptr<TPercent> entry) {
  std::size_t i = At(list, index);
  if (entry) list[i] = std::move(entry);
  else list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace

int TDeclClass::AddIncome30() { return Add(Incomes30); }
int TDeclClass::AddIncomeSpecial() { return Add(IncomesSpecial); }
TPercent& TDeclClass::Income30(int index) { return *Incomes30[At(Incomes30, index)]; }
TPercent& TDeclClass::IncomeSpecial(int index) { return *IncomesSpecial[At(IncomesSpecial, index)]; }
const TPercent& TDeclClass::Income30(int index) const { return *Incomes30[At(Incomes30, index)]; }
const TPercent& TDeclClass::IncomeSpecial(int index) const { return *IncomesSpecial[At(IncomesSpecial, index)]; }
void TDeclClass::DeleteIncome30(int index) { Put(Incomes30, index, nullptr); }
void TDeclClass::DeleteIncomeSpecial(int index) { Put(IncomesSpecial, index, nullptr); }
void TDeclClass::PutIncome30(int index, std::unique_ptr<TPercent> entry) { Put(Incomes30, index, std::move(entry)); }
void TDeclClass::PutIncomeSpecial(int index, std::unique_ptr<TPercent> entry) { Put(IncomesSpecial, index, std::move(entry)); }

void TDeclClass::SettleBalance() { SettleBalance(TaxTotal, TaxPaidTotal, TaxToPay, TaxToRefund); }

void TDeclClass::SettleBalance(Money taxTotal, Money taxPaidTotal, Money& taxToPay, Money& taxToRefund) {
  // Wide difference: totals near the 64-bit limits (only a crafted file has
  // them) saturate instead of wrapping, and the overflow test then refuses them.
  Int128 d = static_cast<Int128>(taxTotal.Units()) - taxPaidTotal.Units();
  auto saturate = [](Int128 v) {
    constexpr Int128 kMax = std::numeric_limits<std::int64_t>::max();
    return Money::FromUnits(static_cast<std::int64_t>(v > kMax ? kMax : v));
  };
  if (d > 0) {
    taxToPay = saturate(d);
    taxToRefund = Money();
  } else {
    taxToPay = Money();
    taxToRefund = saturate(-d);
  }
}

// ---- the pool of entries ----
//
// Entries are taken from blocks of a few hundred, one after the other, and a
// freed one is kept for the next; when the last one is freed the blocks go
// back to the heap. Loading a large declaration then costs one allocation per
// block instead of one per entry, and its entries lie side by side. Under
// AddressSanitizer every entry is its own allocation again, so that a use
// after free is still caught.

#if defined(__SANITIZE_ADDRESS__)
#define TAVELIA_ENTRY_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVELIA_ENTRY_POOL 0
#endif
#endif
#ifndef TAVELIA_ENTRY_POOL
#define TAVELIA_ENTRY_POOL 1
#endif

#if TAVELIA_ENTRY_POOL

namespace {

class TEntryPool {
public:
  void* Take() {
    Lock lock(busy_);
    ++live_;
    if (free_) {
      Slot* s = free_;
      free_ = s->next;
      return s;
    }
    if (used_ == kPerBlock) {
      try {
        NewBlock();
      } catch (...) {
        --live_;
        throw;
      }
    }
    return blocks_.back() + used_++ * kSlot;
  }

  void Give(void* p) noexcept {
    Lock lock(busy_);
    if (--live_ == 0) {
      // The last one: everything goes back.
      for (std::byte* b : blocks_) ::operator delete(b);
      blocks_.clear();
      free_ = nullptr;
      used_ = kPerBlock;
      return;
    }
    Slot* s = static_cast<Slot*>(p);
    s->next = free_;
    free_ = s;
  }

private:
  struct Slot {
    Slot* next;
  };
  static constexpr std::size_t kSlot = sizeof(TPercent);
  static constexpr std::size_t kPerBlock = 512;
  static_assert(kSlot >= sizeof(Slot) && kSlot % alignof(TPercent) == 0);

  // Entries are made and freed on one thread in this program; the lock only
  // keeps the pool whole if that ever changes.
  class Lock {
  public:
    explicit Lock(std::atomic<bool>& busy) : busy_(busy) {
      while (busy_.exchange(true, std::memory_order_acquire)) {
      }
    }
    ~Lock() { busy_.store(false, std::memory_order_release); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    std::atomic<bool>& busy_;
  };

  void NewBlock() {
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(static_cast<std::byte*>(::operator new(kPerBlock * kSlot)));
    used_ = 0;
  }

  std::atomic<bool> busy_{false};
  std::vector<std::byte*> blocks_;
  std::size_t used_ = kPerBlock;  // slots taken from the last block
  Slot* free_ = nullptr;
  std::size_t live_ = 0;
};

// Never destroyed: entries of static declarations may be freed at exit after it.
TEntryPool& Pool() {
  static TEntryPool* pool = new TEntryPool;
  return *pool;
}

}  // namespace

void* TPercent::operator new(std::size_t size) {
  if (size != sizeof(TPercent)) return ::operator new(size);
  return Pool().Take();
}

void TPercent::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size != sizeof(TPercent)) return ::operator delete(p);
  Pool().Give(p);
}

#else

void* TPercent::operator new(std::size_t size) { return ::operator new(size); }
void TPercent::operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }

#endif

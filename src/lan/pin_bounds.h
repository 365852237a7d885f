#pragma once
// How many PINs each holder of wrong PINs may have judged, as one table: a
// row for each holder, as a web server declares its zones of request
// limits, and the PIN lock-out (pin_auth.h) reads every bound from it.
//
// A holder is whoever wrong PINs count against. A device without a key is
// known only by its address, which a guest on the restaurant's Wi-Fi can
// change at will: its wrong PINs count against its address and against all
// devices without a key together. A device with a key counts against its
// staff member, all of that member's keys together, so a waiter with many
// keys guesses no faster than with one phone; a device that came by the
// admission code counts against every code the counter shows, together,
// since each new code is shown to the same eyes as the last.
//
// Each row bounds its holder in up to three ways, and the holder waits for
// the longest of the lock-outs they leave:
// - Its window: `pins` wrong PINs within `span` of the first of them lock
//   the holder out until `span` after that first. For an address, a request
//   without a PIN counts here too (it guesses nothing, and counts nowhere
//   else). A right PIN in between wipes nothing.
// - Its hour: the same over an hour, three windows' worth, so that a holder
//   who waits out each window still gets no more than `pins` an hour.
// - Its day: the `first`-th wrong PIN within 24 hours locks the holder out
//   for `first_lockout`, and every `further` more within the 24 hours lock
//   it out again, each time twice as long as the last, up to 24 hours; and
//   no more than `most` are judged within them, however they are paced. So
//   the holder gets `first` judged in the first hour, and `most` in a day at
//   the very most (40 from one device that goes as fast as the lock-outs
//   allow).
//
// A staff member's key whose last PIN judged was that member's right one, as
// a kitchen screen that keeps working sends, is still judged while the
// member waits, so that one screen's wrong PINs do not stop another signed
// in as the same member: `judged_in_wait` more wrong PINs at most in each
// wait, and never past the day's `most`. Each wrong PIN judged so keeps the
// member waiting what one PIN is worth at that bound's pace (a minute for
// the window, four for the hour, the next lock-out of the day), so the
// member gets no more over time; and the day's first lock-out begins within
// the wait of the hour's fifteen, so clean keys add nothing to the first
// hour's `first`.
//
// The counter's alert of wrong PINs comes on, naming whose they are, when
// the holder's wrong PINs alone reach one of its lock-outs (an address's
// requests without a PIN lock it out, but guess nothing and leave the alert
// as it is), and once `alert_at` of them fall within 24 hours, whatever
// their pace, so that the owner sees steady guessing before it gets far. It
// stays on while either holds and kAlertQuiet more. The alert also sees all
// holders together (kAllHoldersAlertAt): someone who spreads his guesses
// over a waiter's key, the QR code and no key stays below every row's mark
// and is seen all the same.
//
// Every bound has its way back, beside it: the counter may let a holder in
// (PinLockout::let_in), as a trusted person standing at the counter
// decides, and a change of a staff member's PIN lets that member's keys in.
// A let-in ends the wait, never the count: the window and the hour start
// again, but the day's wrong PINs stay counted, so that however often a
// holder is let in it gets no more judged within 24 hours than its day's
// `most`, and once those are spent nothing at the counter lets it in before
// the first of them is a day old. A holder added here is let in by its own
// row's case there, and named by its `key`.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lan {

// Whose wrong PINs a row bounds.
enum class Holder {
  Address,         // one address of a device without a key
  MemberKeys,      // one staff member's keys, all of them together
  AdmissionCodes,  // every admission code the counter shows, together
  Keyless,         // all devices without a key, from however many addresses
};

// `pins` wrong PINs within `span` lock the holder out until `span` after the
// first of them; no such bound while `pins` is 0.
struct PinsWithin {
  std::uint32_t pins = 0;
  std::chrono::seconds span{0};
};

// The lock-outs of a holder by its wrong PINs within kPinDay; no such bound
// while `first` is 0.
struct DayBound {
  std::uint32_t first = 0;
  std::chrono::seconds first_lockout{0};
  std::uint32_t further = 0;
  std::uint32_t most = 0;
};

struct PinBounds {
  Holder holder;
  std::string_view name;  // as this file speaks of it
  std::string_view key;   // as the counter's page and commands name it
  PinsWithin window;
  PinsWithin hour;
  std::uint32_t judged_in_wait = 0;  // by a key clean while its member waits
  DayBound day;
  std::uint32_t alert_at = 0;  // wrong PINs within kPinDay; 0: none
};

inline constexpr std::chrono::hours kPinDay{24};

// clang-format off
inline constexpr std::array kPinBounds{
//            holder                   name                          key        window                         hour                          in wait  day: first, lasting, further, most   alert at
    PinBounds{Holder::Address,         "an address",                 "address", {5, std::chrono::minutes(5)},  {},                           0,       {},                                  0},
    PinBounds{Holder::MemberKeys,      "a staff member's keys",      "staff",   {5, std::chrono::minutes(5)},  {15, std::chrono::hours(1)},  5,       {20, std::chrono::hours(1), 5, 50},  10},
    PinBounds{Holder::AdmissionCodes,  "the admission codes",        "codes",   {5, std::chrono::minutes(5)},  {15, std::chrono::hours(1)},  0,       {20, std::chrono::hours(1), 5, 50},  10},
    PinBounds{Holder::Keyless,         "all devices without a key",  "keyless", {},                            {},                           0,       {20, std::chrono::hours(1), 5, 50},  10},
};
// clang-format on

// The row of `holder`.
constexpr const PinBounds& pin_bounds(Holder holder) { return kPinBounds[static_cast<std::size_t>(holder)]; }

static_assert(
    [] {
      for (std::size_t i = 0; i < kPinBounds.size(); ++i) {
        if (static_cast<std::size_t>(kPinBounds[i].holder) != i) return false;
      }
      return true;
    }(),
    "the rows of kPinBounds stand in the order of Holder");
static_assert(
    [] {
      for (const PinBounds& row : kPinBounds) {
        if (row.day.first > 0 && row.hour.pins + row.judged_in_wait > row.day.first) return false;
      }
      return true;
    }(),
    "the day's first lock-out begins within the hour's wait, which clean keys share");

// The row whose `key` this is; nothing for a key no row has.
constexpr std::optional<Holder> holder_named(std::string_view key) {
  for (const PinBounds& row : kPinBounds) {
    if (row.key == key) return row.holder;
  }
  return std::nullopt;
}

// The counter's alert also comes on once this many wrong PINs of all
// holders together fall within kPinDay, however they are spread over them,
// and stays on as a holder's own does: the rows' own mark, the lowest of
// them.
inline constexpr std::uint32_t kAllHoldersAlertAt = [] {
  std::uint32_t mark = 0;
  for (const PinBounds& row : kPinBounds) {
    if (row.alert_at > 0 && (mark == 0 || row.alert_at < mark)) mark = row.alert_at;
  }
  return mark;
}();

// Besides the holders' alerts, the counter's alert of many wrong PINs is on
// while this many of any holder fall within this span, and the audit log
// records when each such spell begins.
inline constexpr PinsWithin kManyWrongPins{20, std::chrono::minutes(5)};

// An alert stays on this long after what turned it on is over.
inline constexpr std::chrono::seconds kAlertQuiet = std::chrono::minutes(5);

// The lock-out that the `wrong_in_day`-th wrong PIN within kPinDay begins
// under `day`; nothing when it begins none.
constexpr std::optional<std::chrono::seconds> day_lockout(const DayBound& day, std::size_t wrong_in_day) {
  if (day.first == 0 || wrong_in_day < day.first) return std::nullopt;
  const std::size_t further = wrong_in_day - day.first;
  if (day.further == 0 || further % day.further != 0) return std::nullopt;
  std::chrono::seconds length = day.first_lockout;
  for (std::size_t n = 0; n < further / day.further && length < kPinDay; ++n) length *= 2;
  return std::min<std::chrono::seconds>(length, kPinDay);
}

// The wrong PINs within kPinDay at which `day` begins its next lock-out, or
// stops judging, after `wrong_in_day` of them.
constexpr std::size_t day_next_stop(const DayBound& day, std::size_t wrong_in_day) {
  std::size_t next = day.first;
  if (wrong_in_day >= day.first && day.further > 0) {
    next = wrong_in_day + day.further - (wrong_in_day - day.first) % day.further;
  }
  return std::min<std::size_t>(next, day.most);
}

}  // namespace lan

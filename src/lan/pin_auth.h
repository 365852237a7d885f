#pragma once
// Staff on the restaurant network identify themselves by PIN on every API
// request, and every device is put in one of three lanes before its PIN is
// looked at. A device that holds a key the counter gave it with a right PIN
// (known_devices.h), or that came by the admission code the counter shows
// while a new phone joins, is judged at once. Every other device is known
// only by its address and waits its turn among all such devices. How many
// wrong PINs each holder may have judged (an address, a staff member's
// keys, the admission codes, all devices without a key) and what turns the
// counter's alert on is one table, pin_bounds.h; this file reads it.
// Nothing a device without a key does reaches the lane of one with a key or
// an admission code, so guessing from any number of addresses never holds
// out the phones and the kitchen display that signed in once, before or
// after a restart, nor a new phone the counter lets in.
//
// Whether a request waits, is refused or goes ahead never depends on the PIN
// it carries: every answer that does (a right PIN, a wrong one, a refused
// right one) comes from a check that its holder's lock-out, and for a
// device without a key the lock-out of them all, let run. Checking a PIN
// and counting it are one step, and the checks under way count as if they
// were wrong until they are judged, so requests sent all at once get no
// more checks than the lock-outs leave. A request that carries no PIN
// guesses nothing: it counts towards the lock-out of the address it came
// from alone, whatever key or admission code it carries, and never among
// the wrong PINs of a staff member, of the admission codes or of all
// devices without a key, nor towards the counter's alert.
//
// Every wrong PIN judged leaves a trace: the audit log gathers those of one
// holder into one line for each five minutes, with their count. Every
// lock-out is written to the audit log with the wait a device is told then,
// when it begins and again whenever a wrong PIN makes it longer: those of a
// staff member's keys, of the admission codes and of all devices without a
// key at once, those of single addresses gathered as wrong PINs are. The
// counts live in the database as well as here (pin_counts.h), so that a
// restart is no fresh start.
//
// Every lock-out has its way out at the counter: a trusted person standing
// there may let a holder in (let_in), and a change of a staff member's PIN
// lets that member's keys in. Nothing a device sends does. A let-in ends a
// wait and never the count of the day: it hands nobody more wrong PINs
// judged than the table allows.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backoffice/pin_alert.h"
#include "core/app_state.h"
#include "core/pin.h"
#include "lan/http.h"
#include "lan/known_devices.h"
#include "lan/pin_bounds.h"

namespace lan {

// The wrong PINs of one holder are gathered into one audit line for this
// long from the first of them.
inline constexpr std::chrono::seconds kWrongPinsGathered{300};
// A check of a device without a key that finds the room its lock-out leaves
// taken by checks under way waits for their outcome, this long at most: the
// request holds its connection all that time, and a phone gives up on an
// answer after fifteen seconds.
inline constexpr std::chrono::seconds kLongestTurnWait{12};

// A wait as the refusals and the audit log say it: in minutes below two
// hours and in hours from then on.
std::string wait_words(std::chrono::steady_clock::duration wait);
// The refusal of a holder locked out for `wait` more: the wait rounded up,
// in minutes below two hours and in hours from then on.
std::string locked_out_text(std::chrono::steady_clock::duration wait);
inline constexpr std::string_view kChecksQueuedText = "The counter PC is checking other PINs. Try again in a moment.";
inline constexpr std::string_view kWrongPinText = "Wrong PIN";
inline constexpr std::string_view kCaptainOffForRoleText = "Captain access is turned off on the counter PC.";
inline constexpr std::string_view kFirstOwnerPinText =
    "Change the first owner PIN at the counter before phones can sign in.";

// The audit log's actions for the start of a spell of many wrong PINs (the
// counter's alert), for a lock-out, and for the wrong PINs of one holder
// gathered.
inline constexpr std::string_view kGuessingAuditAction = "pin_guessing";
inline constexpr std::string_view kLockoutAuditAction = "pin_lockout";
inline constexpr std::string_view kWrongPinsAuditAction = "pin_wrong";
// The audit log's action for a holder let in by the counter.
inline constexpr std::string_view kLetInAuditAction = "pin_let_in";

// The holder of the wrong PINs of the devices that came by any admission
// code: every code the counter shows is seen by the same people.
inline constexpr std::string_view kAdmissionCodesHolder = "admit";
// The counter's alert of the lock-outs of devices without a key, of one
// address or of them all, beside those of staff members' keys and of the
// admission codes.
inline constexpr std::string_view kKeylessAlert = "keyless";
// The counter's alert of the wrong PINs of all holders together.
inline constexpr std::string_view kAllHoldersAlert = "all";

// The start of a spell of many wrong PINs, as the audit log records it.
struct GuessingBegan {
  std::size_t wrong_pins = 0;  // within the window that reached the threshold
  std::size_t addresses = 0;   // the addresses they came from
};

// A lock-out that a wrong PIN began or made longer, as the audit log records
// it at once: of a staff member's keys, of the admission codes, or of every
// device without a key. (One address's lock-outs are gathered,
// PinCounts::Lockouts.)
struct LockoutBegan {
  enum class Of { Staff, AdmissionCodes, Keyless };
  Of of = Of::Staff;
  std::optional<std::int64_t> staff;
  std::uint32_t wrong_pins = 0;    // that locked them out
  std::chrono::seconds within{0};  // the time those are counted over
  std::size_t addresses = 0;       // of every device without a key: where they came from
  // The wait a device of theirs that must wait is told now.
  std::chrono::steady_clock::duration length{};
  bool longer = false;  // they were locked out already, for less
};

// What a wrong PIN began, if anything: the counter's alert of many wrong
// PINs, a lock-out, or both.
struct WrongPinBegan {
  std::optional<GuessingBegan> alert;
  std::optional<LockoutBegan> lockout;
};

// What the counter's alert of wrong PINs shows now, as the header reads it.
using PinAlert = backoffice::PinAlert;

// A holder let in by the counter (PinLockout::let_in): whom, by whom, and
// what that ended, as the audit log records it.
struct LetIn {
  LetIn(Holder holder, std::optional<std::int64_t> staff, std::optional<std::int64_t> by, bool new_pin = false)
      : holder(holder), staff(staff), by(by), new_pin(new_pin) {}
  Holder holder;
  std::optional<std::int64_t> staff;  // whose keys, of a staff member's
  // Who asked at the counter, as the page names them, and whose PIN
  // approved it there, typed when it was asked.
  std::optional<std::int64_t> by;
  std::optional<std::int64_t> approved_by;
  bool new_pin;  // by a change of the member's PIN
  // What it ended, what was left of its lock-out (of every device without a
  // key, or the longest of an address's), and of devices without a key the
  // addresses locked out; and the wrong PINs of its day, which still count.
  std::optional<std::chrono::seconds> locked_for;
  std::uint32_t addresses = 0;
  std::uint32_t wrong_pins = 0;
};

// A let-in refused: the holder has had every wrong PIN its day allows, and
// waits this long more whatever the counter does.
struct DaySpent {
  std::chrono::seconds left{0};
};
// The counter's sentence for it.
std::string day_spent_text(const DaySpent& spent);

// The lane a device's requests go in, as the service tells devices apart.
enum class Lane {
  Keyless,   // known only by its address: its wrong PINs count among all such devices'
  Admitted,  // came by the counter's admission code: judged at once
  Keyed,     // holds a key the counter gave it: judged at once
};

// Who asks for a PIN check.
struct Asker {
  Lane lane = Lane::Keyless;
  // Who it is: the staff member of the device's key (all their keys
  // together), the admission code it came by, or else its address. Its
  // wrong PINs are that holder's, but for a device that came by a code:
  // those are kAdmissionCodesHolder's, all codes' together.
  std::string holder;
  std::string address;  // as the guard stamps it
  // The staff member of the device's key, for a device with one.
  std::optional<std::int64_t> staff;
  // The hash of that key.
  std::optional<std::string> key = std::nullopt;

  static Asker keyless(std::string address) {
    std::string holder = address;
    return Asker{Lane::Keyless, std::move(holder), std::move(address), std::nullopt, std::nullopt};
  }
};

// What the lock-out keeps, as the database keeps it between runs
// (pin_counts.h): times are the wall clock's, since the monotonic one starts
// again with the program. No admission code is kept, since a code lives in
// memory only: the codes' wrong PINs are kept as kAdmissionCodesHolder's.
struct PinCounts {
  using WallTime = std::chrono::system_clock::time_point;
  struct Wrong {
    WallTime at;
    std::string address;
  };
  // A lock-out by the day's wrong PINs: when the wrong PIN that began it
  // came, and how long it lasts.
  struct DayLock {
    WallTime began;
    std::chrono::seconds length{0};
  };
  struct Holder {
    std::string holder;
    std::uint32_t failures = 0;
    WallTime first_failure;
    std::uint32_t hour_strikes = 0;
    WallTime hour_began;
    std::uint32_t no_pin = 0;  // of the failures, those of requests without a PIN
    std::vector<Wrong> day_wrong;
    std::optional<DayLock> day_lock;
    std::uint32_t wrong_in_wait = 0;  // of clean keys, judged in the wait under way
  };
  // The wrong PINs of one holder not yet written to the audit log.
  struct Gathered {
    std::string holder;
    Lane lane = Lane::Keyless;
    std::optional<std::int64_t> staff;
    std::uint32_t wrong = 0;
    WallTime first;
    WallTime last;
    std::vector<std::string> addresses;  // the first few they came from
    bool more_addresses = false;         // and others besides
  };
  // The lock-outs of addresses of devices without a key not yet written to
  // the audit log, gathered as wrong PINs are: an address's requests
  // without a PIN lock it out too, and a guest has as many addresses as he
  // likes.
  struct Lockouts {
    std::uint32_t count = 0;
    std::uint32_t wrong = 0;   // the wrong PINs that locked them out
    std::uint32_t no_pin = 0;  // and the requests without a PIN
    WallTime first;
    WallTime last;
    std::vector<std::string> addresses;  // the first few locked out
    bool more_addresses = false;         // and others besides
  };
  struct Spell {
    WallTime began;
    WallTime last_wrong;
  };
  // The alert of a staff member's keys, of the admission codes or of the
  // devices without a key (kKeylessAlert), with the later of their latest
  // wrong PIN and the end of what turned it on.
  struct HolderAlert {
    std::string holder;
    std::optional<std::int64_t> staff;
    WallTime quiet_from;
  };
  std::vector<Holder> holders;
  std::vector<Wrong> recent_wrong;
  std::vector<Wrong> keyless_wrong;
  std::optional<DayLock> keyless_lock;
  std::optional<Spell> spell;
  std::vector<std::pair<std::string, WallTime>> clean_keys;
  std::vector<Gathered> gathered;
  std::optional<Lockouts> lockouts;
  std::vector<HolderAlert> alerts;
};

// Wrong PINs per holder, the keys that may still be judged while their
// member waits, and the wrong PINs gathered for the audit log. The clock is
// monotonic so that a change of the PC's date cannot shorten a lock-out;
// the wall clock only carries the counts across a restart. Tests inject
// their own.
class PinLockout {
  using TimePoint = std::chrono::steady_clock::time_point;
  // The wrong PINs of a holder bounded by the day, with the addresses they
  // came from, and the lock-out the latest of them began.
  struct Day {
    std::deque<std::pair<TimePoint, std::string>> wrong;  // within kPinDay, the row's `most` at most
    struct Lock {
      TimePoint began;
      std::chrono::steady_clock::duration length;
    };
    std::optional<Lock> lock;
  };
  struct Entry {
    Holder of = Holder::Address;  // its row of kPinBounds
    std::uint32_t failures = 0;   // strikes in the window that began at first_failure
    TimePoint first_failure;
    // Strikes in the hour that began at hour_began.
    std::uint32_t hour_strikes = 0;
    TimePoint hour_began;
    // An address's: of its failures, those of requests without a PIN.
    std::uint32_t no_pin = 0;
    Day day;
    // The wrong PINs of clean keys judged since the holder began to wait.
    std::uint32_t wrong_in_wait = 0;
    std::uint32_t in_flight = 0;  // checks begun and not yet finished
    std::uint32_t waiting = 0;    // calls of begin_attempt that wait without the mutex
  };
  using Entries = std::map<std::string, Entry, std::less<>>;

 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using WallClock = std::function<std::chrono::system_clock::time_point()>;
  explicit PinLockout(
      Clock clock = [] { return std::chrono::steady_clock::now(); },
      WallClock wall = [] { return std::chrono::system_clock::now(); });

  // A request's place before its PIN check: the check runs at once, waits
  // for the outcome of the checks under way, or is refused without running.
  // While it waits the caller asks again every moment, without holding a
  // thread of the request pool; it holds no place meanwhile. Once it may
  // run, it keeps its place among the checks under way until the request
  // has been answered or its client has gone.
  class Turn {
   public:
    enum class Next {
      Check,   // the PIN may be checked now
      Wait,    // ask again in a moment
      Refuse,  // answer at once with a 429 and refused()
    };
    // The turn of a request that waits for none: one that checks no PIN, or
    // one of a device with a key or an admission code. At once, holding no
    // place.
    static Turn at_once() { return Turn(nullptr, Place::None, true); }
    Turn(Turn&& other) noexcept;
    Turn& operator=(Turn&&) = delete;
    ~Turn();
    // What the request does now. Once Check or Refuse, it stays so.
    Next next();
    // The text of the 429 that answers the request when it may not have a
    // check: its holder is locked out, or every device without a key is
    // (locked_out_text, with how long), or it has waited kLongestTurnWait
    // for the checks under way.
    const std::optional<std::string>& refused() const { return refused_; }

   private:
    friend class PinLockout;
    enum class Place {
      None,
      Keyless,  // one of the checks of devices without a key under way
    };
    Turn(PinLockout* owner, Place place, bool checking, std::chrono::steady_clock::time_point since = {})
        : owner_(owner), place_(place), checking_(checking), since_(since) {}
    static Turn refusing(std::string text) {
      Turn turn(nullptr, Place::None, false);
      turn.refused_ = std::move(text);
      return turn;
    }
    PinLockout* owner_;  // set while this holds a place or waits for one
    Place place_;
    bool checking_;                                // the check may run
    std::chrono::steady_clock::time_point since_;  // when it began to wait
    std::optional<std::string> refused_;
  };

  // One PIN check of a holder, holding one of the places its lock-out has
  // left. Left unfinished, it is given back without counting.
  class Attempt {
   public:
    Attempt(Attempt&& other) noexcept;
    Attempt& operator=(Attempt&&) = delete;
    ~Attempt();
    // The PIN was wrong: it counts towards the holder's lock-out, the
    // counter's alert and the audit log's gathered wrong PINs, and for a
    // device without a key towards the lock-out of all such devices. A key
    // that sent it may no longer be judged while its member waits. Answers
    // what this one began.
    WrongPinBegan wrong();
    // The PIN was right, of staff member `staff`: nothing counts, and when
    // it came with a key of that member, the key may be judged while the
    // member waits, until it sends a wrong PIN.
    void right(std::optional<std::int64_t> staff = std::nullopt);
    // No PIN came: it counts towards the lock-out of the address it came
    // from like a wrong one (begin_attempt), and nowhere else, since nothing
    // was guessed.
    void missing();

   private:
    friend class PinLockout;
    Attempt(PinLockout& owner, Entries::iterator entry, const Asker& asker, bool clean_check)
        : owner_(&owner), entry_(entry), asker_(asker), clean_check_(clean_check) {}
    PinLockout* owner_;
    Entries::iterator entry_;
    Asker asker_;
    bool clean_check_;  // judged while its member waits
  };

  // The turn of a request of `asker` that will check a PIN, which it is not
  // shown: nothing about the turn may tell a right PIN from a wrong one. A
  // holder locked out is refused at once, with how long it waits. A device
  // with a key or an admission code waits nothing. A device without is
  // refused while every such device is locked out; otherwise its check goes
  // ahead while the checks of such devices under way, counted as wrong,
  // cannot reach the next lock-out, and waits for their outcome when they
  // could.
  Turn take_turn(const Asker& asker);

  // The place for one check, taken once the checks already under way for
  // the holder can no longer use up what its lock-out leaves; nothing while
  // the holder is locked out, when no PIN may be checked at all. Except:
  // while a staff member waits, a key of theirs that is clean (its last PIN
  // judged was that member's right one) is still judged when it carries a
  // PIN, one check at a time, until the member's keys have had the row's
  // `judged_in_wait` more wrong PINs judged in the wait, and never past the
  // day's most.
  //
  // That answers no PIN question that is not counted, for the device that
  // holds the key or for anyone holding a copy: the PIN is judged and the
  // answer is the judgement, as at any other time. A right PIN is answered
  // as always (whoever sends it knows it already); a wrong one is answered
  // as wrong, counts against the member like any other, keeps them waiting
  // the longer for it (a minute, or four once their hour's fifteen are
  // spent: what one phone's PIN costs; or the day's next lock-out, longer)
  // and leaves the key unclean in the same step, before any further check
  // of that key may run. From then on it waits with the member's other
  // keys, refused without its PIN looked at, and only a right PIN of that
  // member judged once the wait is over makes it clean again. So a holder
  // of a copy gets one wrong PIN judged at most, counted; and a waiter who
  // keeps many keys clean gets no more judged than one phone over a window
  // and over the hour, however many he spends at once, since each adds the
  // wait one phone's PIN costs, and no more than the row's bounds of the
  // first hour and of the day: the day's lock-out begins within the hour's
  // wait, whose clean keys it leaves none.
  //
  // A request that carries no PIN is one of its address alone, whatever key
  // or code it carries. A device without a key is refused while every such
  // device is locked out. A refusal is its 429's text.
  std::expected<Attempt, std::string> begin_attempt(const Asker& asker, bool carries_pin = true);

  // A key was given now with its member's right PIN: it is clean.
  void key_given(const std::string& key);

  // Lets the holder `whom` names in (`staff` names whose keys), as the
  // counter decides: its wait ends (the window's, the hour's, the day's
  // lock-out, and the share of its clean keys in it), but every wrong PIN of
  // its day still counts towards the day's `most` and the counter's alert:
  // a let-in hands nobody more guesses than its row allows in 24 hours,
  // however often it comes. Its alert stays on while the day's wrong PINs
  // keep it on, and goes off otherwise, as one dealt with. The checks under
  // way are judged and counted as before. Devices without a key are let in
  // all together, every address with them: a guest takes as many addresses
  // as he likes, and the counter cannot tell them from a new phone's. A
  // holder whose day is spent is refused, with how long it waits: nothing
  // changes. Answers what it ended, which take_changes then gives for the
  // audit log with the counts; nothing when the holder waited for nothing.
  std::expected<std::optional<LetIn>, DaySpent> let_in(LetIn whom);

  // Keys that may no longer be judged while their member waits: the PIN
  // that made them so is no longer the member's.
  void unclean(const std::vector<std::string>& keys);

  // Whether the holder is locked out now.
  bool locked_out(std::string_view holder);
  // Whether the holder has had every wrong PIN its day allows: nothing at
  // the counter ends its wait.
  bool day_spent(std::string_view holder);

  // Whether the admission code of `holder` (admission_holder) is used up:
  // the codes' wrong PINs locked them out, the latest of them sent with it.
  bool admission_spent(std::string_view holder);

  // Whether a spell of many wrong PINs is on: it begins once kManyWrongPins
  // of any lane fall within its span, and lasts until that span passes
  // without a wrong PIN. While it is on, the counter shows an alert.
  bool guessing();

  // What the counter's alert shows: many wrong PINs, while the spell above
  // is on or the alert of an address or of all devices without a key is;
  // each staff member whose keys' alert is on; and the admission codes when
  // theirs is. A holder's alert comes on as its row says (pin_bounds.h), and
  // lasts until kAlertQuiet has passed without another wrong PIN of theirs
  // since what turned it on was over. The alert of all holders together
  // (kAllHoldersAlertAt) lasts the same way, and shows as many wrong PINs
  // while no alert of a holder's own is on: one that is names whose they
  // are already. With it, every holder that waits now, and how long more.
  PinAlert alert();

  // How many holders are remembered; one goes once nothing of it counts any
  // more (its window, its hour and its day) and nothing of it is under way.
  std::size_t tracked_clients();

  // What to keep in the database, when anything changed since it was last
  // taken, with the audit lines of the gathered wrong PINs and lock-outs of
  // addresses whose kWrongPinsGathered is over (they leave memory). Nothing
  // when there is nothing to write.
  struct ToKeep {
    PinCounts counts;
    std::vector<PinCounts::Gathered> lines;
    std::vector<PinCounts::Lockouts> lockouts;
    std::vector<LetIn> let_ins;
  };
  std::optional<ToKeep> take_changes();
  // Whether take_changes would give anything now.
  bool has_changes();
  // What take_changes gave could not be written: it is written next time.
  void not_kept(std::vector<PinCounts::Gathered> lines, std::vector<PinCounts::Lockouts> lockouts,
                std::vector<LetIn> let_ins = {});
  // Takes up what a run before kept, before any PIN is checked.
  void restore(const PinCounts& counts);
  // The wall clock's reading for a time of the monotonic one.
  PinCounts::WallTime wall_time(std::chrono::steady_clock::time_point at) const;

 private:
  static std::string_view holder_of(const Asker& asker);
  static Holder row_of(const Asker& asker);
  std::chrono::steady_clock::duration since(TimePoint then) const;
  // Whether the gathering begun at `first` is over: its audit line is due.
  bool gathering_over(TimePoint first) const;
  bool window_over(const Entry& entry) const;
  void end_window_if_over(Entry& entry) const;
  std::int64_t room(Entry& entry) const;
  void add_strike(Entry& entry, TimePoint now, bool no_pin) const;
  bool clean(const std::optional<std::string>& key) const;
  bool judged_while_waiting(const Entry& entry, const std::optional<std::string>& key) const;
  void make_clean(const std::string& key, TimePoint now);
  void gather(const Asker& asker, TimePoint now);
  void gather_lockout(const std::string& address, const Entry& entry, TimePoint now);
  std::optional<TimePoint> locked_until(Entry& entry) const;
  std::optional<TimePoint> told_until(Entry& entry) const;
  std::optional<TimePoint> wrong_pins_lock(Entry& entry) const;
  // A holder's day, under its row's bound.
  void forget_past(Day& day) const;
  std::size_t day_count(const Day& day) const;
  std::optional<TimePoint> day_locked_until(const Day& day, const DayBound& bound) const;
  std::optional<TimePoint> day_spent_until(const Day& day, const DayBound& bound) const;
  void alert_dealt_with(std::string_view alert, std::optional<TimePoint> still);
  std::int64_t day_room(const Day& day, const DayBound& bound) const;
  std::optional<TimePoint> day_alert_until(const Day& day, std::uint32_t alert_at) const;
  std::optional<TimePoint> all_holders_alert_until() const;
  bool due_lines() const;
  std::optional<TimePoint> end_lockout(Entry& entry) const;
  void day_strike(Day& day, const DayBound& bound, TimePoint now, const std::string& address) const;
  void raise_alert(std::string_view holder, std::optional<std::int64_t> staff, std::optional<TimePoint> until,
                   TimePoint now);
  bool alert_on(TimePoint quiet_from) const;
  bool spell_on() const;
  TimePoint steady_time(PinCounts::WallTime at) const;
  std::size_t recent_wrong_count() const;
  std::optional<TimePoint> keyless_locked_until() const;
  std::size_t keyless_room() const;
  std::optional<std::string> refusal(const Asker& asker, bool carries_pin);
  enum class Outcome { Unfinished, Wrong, Missing, Right };
  void finish(Attempt& attempt, Outcome outcome, WrongPinBegan* began, std::optional<std::int64_t> right_staff = {});
  Turn::Next next(Turn& turn);
  Turn::Next keyless_step(Turn& turn);
  void give_back(Turn& turn);
  void forget_if_idle(Entries::iterator entry);
  void sweep_if_due();

  Clock clock_;
  WallClock wall_;
  std::mutex mutex_;
  std::condition_variable finished_;
  Entries entries_;
  // The newest wrong PINs of every lane with their addresses, at most
  // kManyWrongPins of them: enough to tell whether that many fell within
  // its span, and from how many addresses.
  std::deque<std::pair<TimePoint, std::string>> recent_wrong_;
  // The day of all devices without a key together.
  Day keyless_;
  // Checks of devices without a key under way, from take_turn until they
  // are done.
  std::size_t keyless_under_way_ = 0;
  std::size_t sweep_at_size_ = 0;
  std::optional<TimePoint> last_sweep_;
  // The keys whose last PIN judged was their member's right one, with when.
  struct CleanKey {
    TimePoint since;
    bool checking = false;  // one of its checks runs while its member waits
  };
  std::map<std::string, CleanKey, std::less<>> clean_;
  // The wrong PINs of each holder since the first not yet in the audit log.
  struct Gathering {
    Lane lane = Lane::Keyless;
    std::optional<std::int64_t> staff;
    std::uint32_t wrong = 0;
    TimePoint first;
    TimePoint last;
    std::vector<std::string> addresses;
    bool more_addresses = false;
  };
  std::map<std::string, Gathering, std::less<>> gathered_;
  PinCounts::Gathered as_line(const std::string& holder, const Gathering& gathering) const;
  // Gatherings whose time was over when their holder's next wrong PIN came,
  // waiting for take_changes.
  std::vector<PinCounts::Gathered> due_lines_;
  // The lock-outs of addresses since the first not yet in the audit log,
  // and those whose time was over when the next came.
  struct LockoutsGathering {
    std::uint32_t count = 0;
    std::uint32_t wrong = 0;
    std::uint32_t no_pin = 0;
    TimePoint first;
    TimePoint last;
    std::vector<std::string> addresses;
    bool more_addresses = false;
  };
  std::optional<LockoutsGathering> lockouts_;
  PinCounts::Lockouts as_line(const LockoutsGathering& gathering) const;
  std::vector<PinCounts::Lockouts> due_lockouts_;
  // The spell of many wrong PINs: when it began and when the latest came.
  struct Spell {
    TimePoint began;
    TimePoint last_wrong;
  };
  std::optional<Spell> spell_;
  // The alerts of staff members' keys, of the admission codes and of the
  // devices without a key (kKeylessAlert), with the later of each one's
  // latest wrong PIN and the end of what turned it on as they left it.
  struct HolderAlert {
    std::optional<std::int64_t> staff;
    TimePoint quiet_from;
  };
  std::map<std::string, HolderAlert, std::less<>> alerts_;
  // The admission code (admission_holder) whose device sent the codes'
  // latest wrong PIN: memory only, as the code is.
  std::string admission_wrong_;
  // Holders let in, waiting for take_changes to give them to the audit log.
  std::vector<LetIn> due_let_ins_;
  // Something the database keeps changed since take_changes.
  bool changed_ = false;
};

// The admission code for the counter to show now: the valid one, or a new
// one once it ended or its wrong PINs locked the codes out.
base::Result<Admission::Code> admission_to_show(Admission& admission, PinLockout& lockout);

// An authorisation refusal: the status and the plain-text body.
struct Refusal {
  http::status status;
  std::string text;
};

// An authorisation refusal as the answer.
Response refusal_response(const Refusal& refusal);

// A right PIN: the staff member, and the `Set-Cookie` value that gives the
// device its key (a new one when it carried no valid key of this staff
// member, the same one when its last use is written).
struct Authorized {
  core::User user;
  std::optional<std::string> device_cookie;
};

// The staff member whose PIN the request of `asker` carries in `x-pin`, or
// the refusal. Takes and releases the database lock itself; the caller must
// not hold it. The device key the request carries is judged by the database,
// and `devices` learns what it says. The wrong PIN that begins a spell of
// many, or a lock-out of a staff member's keys, of the admission codes or
// of every device without a key, is recorded in the audit log at once. The
// first owner PIN of a new installation is refused (403, kFirstOwnerPinText)
// while a staff member still has it, without counting as a wrong PIN. A
// request without a PIN (none, unreadable or blank) is refused as a wrong
// PIN without looking in the database, and counts against its address
// alone.
std::expected<Authorized, Refusal> authorize_pin(core::AppState& state, PinLockout& lockout, KnownDevices& devices,
                                                 const Request& request, const Asker& asker);

// The two switches of the network service, read fresh on every request: each
// is on unless its setting is exactly "0". A database failure is the error.
struct LanFlags {
  bool kot_on = true;
  bool captain_on = true;
};
base::Result<LanFlags> lan_flags(core::AppState& state);
// The same on a connection the caller holds (a reader, or the locked writer).
base::Result<LanFlags> lan_flags(db::Connection& conn);

// The PIN the request carries to check, as it came: a readable `x-pin` that
// is not blank; nothing otherwise.
std::optional<std::string> carried_pin(const Request& request);

}  // namespace lan

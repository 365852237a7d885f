#pragma once
// Records described once. Every record the page or the waiters' phones
// exchange has one table of its keys, in the order they are written:
//
//   const Record<Area> kArea{"Area", {
//       optional<&Area::id>("id"),
//       required<&Area::name>("name"),
//       defaulted<&Area::markup_type>("markupType"),
//   }};
//
// The same table reads the record (by key, or by position where the record
// allows it) and writes it, keys in table order, absent values as null.
//
// Reading runs over the positioned tree of json_read.h. A record read from a
// request body's text therefore says where a fault is (" at line 1 column
// 42") and refuses a key given twice; one read from a value that is already
// parsed has no positions and no repeated keys, so the same rules give the
// same sentences without them. Keys are looked at in the order the tree holds
// them (text order, or a parsed value's own order); unknown keys are ignored.

#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json_read.h"
#include "core/json_write.h"

namespace core::json_read {

// What a key needs from the sender.
enum class Need {
  Required,   // by key and by position
  Optional,   // may be left out; when given it must be of the member's kind
              // (null only for a std::optional member)
  Defaulted,  // may be left out or null: either keeps the member's initial value
  Placed,     // may be left out by key, yet must hold its place by position
              // (null is enough there)
};

// Whether a record may also come as an array of its values in table order,
// and how a wrong length is told.
enum class Positional {
  No,
  // "invalid length N, expected struct R with K elements", N the array's
  // length, for a short and a long array alike.
  Counted,
  // Read value by value: a short array is refused at the place of the first
  // missing value, a long one with "expected fewer elements in array".
  ValueByValue,
};

template <class R>
struct Field {
  std::string_view key;
  Need need;
  base::Status (*read)(R& out, const base::json_read::Located& value);
  OrderedJson (*write)(const R& record);  // none for a member that is only read
};

template <class R>
struct Record {
  std::string_view name;  // "Area" -> "struct Area" in messages
  std::vector<Field<R>> fields;
  Positional positional = Positional::No;
};

// ---- the sentences, shared by every record ----

// Where the reader meets a value: a scalar once it has read it, a list or an
// object as soon as it opens.
base::json_read::TextPos value_pos(const base::json_read::Located& value);
std::string wrong_kind(const base::json_read::Located& value, std::string_view expected);
std::string missing_field(std::string_view key, const base::json_read::Located& record);
std::string duplicate_field(const base::json_read::LocatedMember& member);
// `place`: the first missing value of a short array, or a long array's length.
std::string wrong_length(Positional positional, std::string_view record_name, std::size_t place,
                         std::size_t field_count, const base::json_read::Located& record);

// ---- one value of a member's type ----

namespace detail {
template <class M>
struct is_vector : std::false_type {};
template <class M>
struct is_vector<std::vector<M>> : std::true_type {};

// Members of these kinds are read by their Reader from the value itself.
template <class M>
constexpr bool is_scalar = std::is_same_v<M, std::int64_t> || std::is_same_v<M, double> || std::is_same_v<M, bool> ||
                           std::is_same_v<M, std::string> || std::is_same_v<M, Port>;
}  // namespace detail

// A member of another record is read through that record's Reader::read_at.
template <class M>
base::Result<M> read_value(const base::json_read::Located& v) {
  if constexpr (detail::is_optional<M>::value) {
    if (v.scalar.is_null()) return M{};
    return M(TRY(read_value<typename M::value_type>(v)));
  } else if constexpr (detail::is_vector<M>::value) {
    if (!v.is_array()) return fail(wrong_kind(v, "a sequence"));
    M out;
    out.reserve(v.elements.size());
    for (const auto& element : v.elements) out.push_back(TRY(read_value<typename M::value_type>(element)));
    return out;
  } else if constexpr (detail::is_scalar<M>) {
    auto value = Reader<M>::read(v.scalar);
    if (!value) return fail(value.error().text + base::json_read::at(value_pos(v)));
    return value;
  } else {
    return Reader<M>::read_at(v);
  }
}

// A member of another record is written by that record's to_json.
template <class M>
OrderedJson write_value(const M& m) {
  if constexpr (detail::is_optional<M>::value) {
    return m ? write_value(*m) : OrderedJson(nullptr);
  } else if constexpr (detail::is_vector<M>::value) {
    OrderedJson list = OrderedJson::array();
    for (const auto& element : m) list.push_back(write_value(element));
    return list;
  } else if constexpr (std::is_same_v<M, Port>) {
    return OrderedJson(m.value);
  } else if constexpr (detail::is_scalar<M>) {
    return OrderedJson(m);
  } else {
    return to_json(m);
  }
}

// ---- the table's rows ----

namespace detail {
template <class P>
struct member_pointer;
template <class R, class M>
struct member_pointer<M R::*> {
  using record = R;
  using member = M;
};
template <auto Member>
using record_of = typename member_pointer<decltype(Member)>::record;
template <auto Member>
using member_of = typename member_pointer<decltype(Member)>::member;

template <auto Member>
base::Status read_member(record_of<Member>& out, const base::json_read::Located& v) {
  out.*Member = TRY(read_value<member_of<Member>>(v));
  return {};
}
template <auto Member>
OrderedJson write_member(const record_of<Member>& record) {
  return write_value(record.*Member);
}
// A member can be written when it is a scalar, or a record (or list or
// optional of one) that has a to_json.
template <class M>
constexpr bool is_writable() {
  if constexpr (is_optional<M>::value || is_vector<M>::value) {
    return is_writable<typename M::value_type>();
  } else if constexpr (is_scalar<M>) {
    return true;
  } else {
    return requires(const M& m) { to_json(m); };
  }
}

}  // namespace detail

// A record that is only read may hold members that are never written (a
// print line's image): their rows say so with Written::No and have no writer.
// Every other row must be writable, so a member whose record's to_json is
// declared after the table is a compile error, not a key silently missing
// from what the program writes.
enum class Written { Yes, No };

namespace detail {
template <auto Member, Written W>
Field<record_of<Member>> row(std::string_view key, Need need) {
  if constexpr (W == Written::No) {
    return {key, need, &read_member<Member>, nullptr};
  } else {
    static_assert(is_writable<member_of<Member>>(),
                  "this member cannot be written: declare its to_json before the table, or mark the row Written::No");
    return {key, need, &read_member<Member>, &write_member<Member>};
  }
}
}  // namespace detail

template <auto Member, Written W = Written::Yes>
Field<detail::record_of<Member>> required(std::string_view key) {
  return detail::row<Member, W>(key, Need::Required);
}
template <auto Member, Written W = Written::Yes>
Field<detail::record_of<Member>> optional(std::string_view key) {
  return detail::row<Member, W>(key, Need::Optional);
}
template <auto Member, Written W = Written::Yes>
Field<detail::record_of<Member>> defaulted(std::string_view key) {
  return detail::row<Member, W>(key, Need::Defaulted);
}
template <auto Member, Written W = Written::Yes>
Field<detail::record_of<Member>> placed(std::string_view key) {
  return detail::row<Member, W>(key, Need::Placed);
}

// ---- reading and writing a whole record ----

namespace detail {
template <class R>
base::Status read_field(R& out, const Field<R>& field, const base::json_read::Located& value) {
  if (field.need == Need::Defaulted && value.scalar.is_null()) return {};
  return field.read(out, value);
}
}  // namespace detail

template <class R>
base::Result<R> read_record(const Record<R>& record, const base::json_read::Located& v) {
  R out{};
  const auto& fields = record.fields;
  if (v.is_array() && record.positional != Positional::No) {
    const std::size_t given = v.elements.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i < given) {
        TRY(detail::read_field(out, fields[i], v.elements[i]));
      } else if (fields[i].need == Need::Required || fields[i].need == Need::Placed) {
        return fail(wrong_length(record.positional, record.name, i, fields.size(), v));
      }
    }
    if (given > fields.size()) return fail(wrong_length(record.positional, record.name, given, fields.size(), v));
    return out;
  }
  if (!v.is_object()) return fail(wrong_kind(v, "struct " + std::string(record.name)));
  // Kinds are checked key by key in the object's order, then the missing
  // required keys in table order.
  std::vector<bool> seen(fields.size());
  std::set<std::string_view> keys;
  for (const auto& member : v.members) {
    if (!keys.insert(member.key).second) return fail(duplicate_field(member));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key != member.key) continue;
      TRY(detail::read_field(out, fields[i], member.value()));
      seen[i] = true;
      break;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].need == Need::Required && !seen[i]) return fail(missing_field(fields[i].key, v));
  }
  return out;
}

template <class R>
OrderedJson write_record(const Record<R>& record, const R& value) {
  OrderedJson out = OrderedJson::object();
  for (const auto& field : record.fields) {
    if (field.write) out[std::string(field.key)] = field.write(value);
  }
  return out;
}

}  // namespace core::json_read

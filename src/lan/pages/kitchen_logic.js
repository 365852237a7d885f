// The kitchen display's rules as plain functions: which KOTs are new (and so
// beep), which are late, what each card shows, and what a failed load means.
// The page inlines this file; node's test runner loads it on its own.
(function (root, build) {
  if (typeof module === 'object' && module.exports) module.exports = build(require('./page_common.js'));
  else root.KitchenLogic = build(root.PageCommon);
})(typeof self !== 'undefined' ? self : this, function (C) {
  'use strict';

  const LATE_MINUTES = 20;

  const TYPE_LABELS = { dine_in: 'Dine In', takeaway: 'Pick Up', delivery: 'Delivery' };

  const BUTTONS = {
    new: [{ label: 'Start', to: 'preparing', tone: 'start' }, { label: 'Ready', to: 'ready', tone: 'ready' }],
    preparing: [{ label: 'Mark ready', to: 'ready', tone: 'ready' }],
    ready: [{ label: 'Served ✓', to: 'served', tone: 'served' }],
  };
  // A notice, whatever its state: the kitchen has seen it, and it leaves the
  // list as a served ticket does. Whether a ticket is one (nothing on it to
  // make: a cancelled order's ticket, or one showing only dishes taken back,
  // which the tickets they came off already show) is the counter's answer,
  // `notice` on each ticket of the list, by the rule its header counts by.
  const SEEN = [{ label: 'Got it', to: 'served', tone: 'seen' }];

  // What a card says above the dishes it took back: the tickets they came
  // off, as a text to translate and its values.
  function takenBackWords(kot) {
    const from = Array.isArray(kot.takenBackFrom) ? kot.takenBackFrom : [];
    return from.length ? { text: 'Taken back from KOT #{list}', vars: { list: from.join(', #') } } : { text: 'Taken back: do not make' };
  }

  function ageMinutes(createdAt, now) {
    return C.minutesSince(createdAt, now);
  }

  // Food still not ready after a while; a notice is no food to make.
  function isLate(kot, now) {
    return kot.status !== 'ready' && !kot.notice && ageMinutes(kot.createdAt, now) >= LATE_MINUTES;
  }

  // The new and preparing cards: food still to make. Served ones never reach
  // the list, and a notice is no work.
  function pendingCount(kots) {
    return kots.filter((k) => k.status !== 'ready' && !k.notice).length;
  }

  // A notice shows under every filter: whoever is cooking or serving its
  // dishes must see that they are off.
  function visibleKots(kots, filter) {
    return filter === 'all' ? kots : kots.filter((k) => k.notice || k.status === filter);
  }

  // The card's title: its table, else the kind of order.
  function cardTitle(kot, t) {
    if (kot.tableName) return t('Table {name}', { name: kot.tableName });
    return TYPE_LABELS[kot.orderType] ? t(TYPE_LABELS[kot.orderType]) : '';
  }

  // A KOT line's note is the cook's remark followed by the add-on names, each
  // after a "+" ("less oil +Extra Butter, +Cheese"). The card shows the two
  // apart, so an add-on is not read as a remark: the add-ons are the longest
  // run of "+name" entries that ends the note.
  function splitNote(note) {
    const m = /^(.*?)(?:^| )(\+[^,]*(?:, \+[^,]*)*)$/s.exec(note || '');
    if (!m) return { remark: (note || '').trim(), addons: [] };
    return { remark: m[1].trim(), addons: m[2].split(', ').map((a) => a.slice(1).trim()).filter(Boolean) };
  }

  // A negative quantity takes food back: shown struck through, without sign.
  function lineView(item) {
    const note = splitNote(item.note);
    return { cancelled: item.qty < 0, qty: Math.abs(item.qty), remark: note.remark, addons: note.addons };
  }

  // What a card shows apart from its age: a card whose signature is
  // unchanged after a load is left as it is, buttons and focus included.
  function cardSignature(kot) {
    return JSON.stringify([kot.status, kot.kotNo, kot.tableName || '', kot.orderType, kot.waiterName || '',
      kot.items.map((i) => [i.name, i.qty, i.note || '']), !!kot.cancelsOrder, kot.takenBackFrom || [], !!kot.notice]);
  }

  function buttonsFor(kot) {
    return kot.notice ? SEEN : BUTTONS[kot.status] || [];
  }

  // The counter's answer: the oldest open tickets, as many as a screen can
  // show, and how many more wait past them.
  function boardOf(answer) {
    const kots = answer && Array.isArray(answer.kots) ? answer.kots : [];
    const more = answer && Number.isInteger(answer.more) && answer.more > 0 ? answer.more : 0;
    return { kots: kots, more: more };
  }

  // What the display says of the tickets waiting past those shown (they
  // come as these are served): a text to translate and its values, or null.
  function moreWaiting(more) {
    if (!(more > 0)) return null;
    return more === 1 ? { text: '1 more ticket waiting' } : { text: '{n} more tickets waiting', vars: { n: more } };
  }

  // One successful load: the ids never seen before are new; they beep, but
  // never on the first load after signing in. `seen` only grows.
  function afterLoad(state, kots) {
    const seen = new Set(state.seen);
    const fresh = kots.filter((k) => !seen.has(k.id)).map((k) => k.id);
    fresh.forEach((id) => seen.add(id));
    return { seen: seen, firstLoad: false, beep: !state.firstLoad && fresh.length > 0, failing: null };
  }

  // A failed load or state change. A refused PIN takes the display back to
  // the PIN screen (polling on with it would only lock this screen's address
  // out); anything else keeps the last board and says it is not updating.
  function afterFailure(error) {
    if (error === 'Wrong PIN') return { toPinScreen: true, failing: null };
    return { toPinScreen: false, failing: error || 'offline' };
  }

  return {
    LATE_MINUTES, ageMinutes, takenBackWords, isLate, pendingCount, visibleKots, cardTitle, splitNote,
    lineView, cardSignature, buttonsFor, boardOf, moreWaiting, afterLoad, afterFailure,
  };
});

// The kitchen display's rules as plain functions: which KOTs are new (and so
// beep), which are late, what each card shows, and what a failed load means.
// The page inlines this file; node's test runner loads it on its own.
(function (root, build) {
  const api = build();
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.KitchenLogic = api;
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const LATE_MINUTES = 20;

  const TYPE_LABELS = { dine_in: 'Dine In', takeaway: 'Pick Up', delivery: 'Delivery' };

  const BUTTONS = {
    new: [{ label: 'Start', to: 'preparing', color: '#f59e0b' }, { label: 'Ready', to: 'ready', color: '#16a34a' }],
    preparing: [{ label: 'Mark ready', to: 'ready', color: '#16a34a' }],
    ready: [{ label: 'Served ✓', to: 'served', color: '#4b5563' }],
  };

  function translate(dict, marathi, text, vars) {
    let out = marathi && dict && Object.prototype.hasOwnProperty.call(dict, text) ? dict[text] : text;
    if (vars) {
      out = out.replace(/\{(\w+)\}/g, (whole, name) =>
        Object.prototype.hasOwnProperty.call(vars, name) ? String(vars[name]) : whole);
    }
    return out;
  }

  function isMarathi(stored, counterLanguage) {
    return (stored || counterLanguage || 'en') === 'mr';
  }

  function parseLocal(text) {
    const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?/.exec(text || '');
    if (!m) return null;
    return new Date(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +(m[6] || 0));
  }

  function ageMinutes(createdAt, now) {
    const made = parseLocal(createdAt);
    if (!made) return 0;
    return Math.max(0, Math.floor((now.getTime() - made.getTime()) / 60000));
  }

  function isLate(kot, now) {
    return kot.status !== 'ready' && ageMinutes(kot.createdAt, now) >= LATE_MINUTES;
  }

  // New, preparing and ready cards; served ones never reach the list.
  function pendingCount(kots) {
    return kots.filter((k) => k.status !== 'ready').length;
  }

  function visibleKots(kots, filter) {
    return filter === 'all' ? kots : kots.filter((k) => k.status === filter);
  }

  // The card's title: its table, else the kind of order.
  function cardTitle(kot, t) {
    if (kot.tableName) return t('Table {name}', { name: kot.tableName });
    return TYPE_LABELS[kot.orderType] ? t(TYPE_LABELS[kot.orderType]) : '';
  }

  // A negative quantity takes food back: shown struck through, without sign.
  function lineView(item) {
    return { cancelled: item.qty < 0, qty: Math.abs(item.qty) };
  }

  function buttonsFor(status) {
    return BUTTONS[status] || [];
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
    LATE_MINUTES, translate, isMarathi, parseLocal, ageMinutes, isLate, pendingCount, visibleKots, cardTitle, lineView,
    buttonsFor, afterLoad, afterFailure,
  };
});

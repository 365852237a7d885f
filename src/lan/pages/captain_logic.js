// The waiter app's rules as plain functions: prices, the PIN pad, the cart,
// what a send posts, and the translations. The page inlines this file; node's
// test runner loads it on its own.
(function (root, build) {
  if (typeof module === 'object' && module.exports) module.exports = build(require('./page_common.js'));
  else root.CaptainLogic = build(root.PageCommon);
})(typeof self !== 'undefined' ? self : this, function (C) {
  'use strict';

  // ---- money and time ----

  // The open table's area markup on a menu price (paise). Add-ons are never
  // marked up.
  function markupPrice(price, area) {
    const value = area && Number(area.markupValue) ? Number(area.markupValue) : 0;
    if (area && area.markupType === 'percent') return Math.round(price * (1 + value / 100));
    return price + Math.round(value * 100);
  }

  function formatMoney(paise) {
    return '₹' + (paise / 100).toLocaleString('en-IN', { maximumFractionDigits: 2 });
  }

  function elapsedLabel(startedAt, now) {
    const minutes = C.minutesSince(startedAt, now);
    if (minutes >= 60) return Math.floor(minutes / 60) + 'h ' + (minutes % 60) + 'm';
    return minutes + 'm';
  }

  // ---- the PIN pad ----

  const PIN_MAX = 6;
  const PIN_MIN = 4;
  const PIN_WAIT_MS = 450;

  // `key` is a digit or "back"; a seventh digit is dropped.
  function pinPress(digits, key) {
    if (key === 'back') return digits.slice(0, -1);
    if (digits.length >= PIN_MAX) return digits;
    return digits + key;
  }

  // When to try the typed digits: never below four, at once at six, else
  // after a short pause for a longer PIN.
  function pinAttemptDelay(digits) {
    if (digits.length < PIN_MIN) return null;
    return digits.length >= PIN_MAX ? 0 : PIN_WAIT_MS;
  }

  // What the PIN pad says when the counter refuses to sign in: its own
  // sentence (the first owner PIN, too many wrong PINs, captain access off),
  // or "Wrong PIN" for a PIN no one has.
  function pinRefusalText(status, text) {
    return status && status !== 401 && text ? text : 'Wrong PIN';
  }

  function pinDots(digits) {
    const count = Math.max(PIN_MIN, digits.length);
    const dots = [];
    for (let i = 0; i < count; i++) dots.push(i < digits.length);
    return dots;
  }

  // ---- tables ----

  function tableState(table, kotOn) {
    if (!table.orderId) return 'free';
    if (table.status === 'printed') return 'printed';
    if (table.pendingKot && kotOn) return 'kot';
    return 'running';
  }

  function occupied(tables) {
    return tables.filter((t) => t.orderId);
  }

  // Oldest order first.
  function runningTables(tables) {
    return occupied(tables).slice().sort((a, b) => String(a.startedAt || '').localeCompare(String(b.startedAt || '')));
  }

  function pickArea(areas, storedId) {
    if (!areas.length) return null;
    const stored = areas.find((a) => String(a.id) === String(storedId));
    return (stored || areas[0]).id;
  }

  // ---- the menu ----

  function isSellable(item) {
    if (!item.available) return false;
    return !item.variants.length || item.variants.some((v) => v.available);
  }

  // The row's price: the lowest variant price ("from") or the item's own.
  function rowPrice(item, area) {
    if (item.variants.length) {
      const lowest = Math.min.apply(null, item.variants.map((v) => v.price));
      return { from: true, price: markupPrice(lowest, area) };
    }
    return { from: false, price: markupPrice(item.price, area) };
  }

  function searchItems(items, categories, text) {
    const needle = text.trim().toLowerCase();
    const active = new Set(categories.filter((c) => c.active).map((c) => c.id));
    if (!needle) return items.filter((i) => active.has(i.categoryId));
    return items.filter((i) =>
      i.name.toLowerCase().includes(needle) || (i.shortCode || '').toLowerCase().startsWith(needle));
  }

  function parseAddons(text) {
    try {
      const list = JSON.parse(text || '[]');
      return Array.isArray(list) ? list : [];
    } catch (e) {
      return [];
    }
  }

  function groupsForItem(addonGroups, item) {
    const ids = new Set(item.addonGroupIds || []);
    return addonGroups.filter((g) => ids.has(g.id)).map((g) => ({
      id: g.id, name: g.name, minSelect: g.minSelect, maxSelect: g.maxSelect, addons: parseAddons(g.addons),
    }));
  }

  // `selected` is a list of add-on ids of one group in list order. A choice
  // that would pass the group's maximum first drops the earliest selected.
  function toggleAddon(selected, group, addonId) {
    if (selected.includes(addonId)) return selected.filter((id) => id !== addonId);
    let kept = selected.slice();
    if (group.maxSelect > 0 && kept.length >= group.maxSelect) {
      const first = group.addons.find((a) => kept.includes(a.id));
      kept = kept.filter((id) => id !== first.id);
    }
    kept.push(addonId);
    return group.addons.filter((a) => kept.includes(a.id)).map((a) => a.id);
  }

  // The first group short of its minimum, or null.
  function missingChoice(groups, selectedByGroup) {
    for (const g of groups) {
      const chosen = (selectedByGroup[g.id] || []).length;
      if (g.minSelect > 0 && chosen < g.minSelect) return { group: g.name, n: g.minSelect };
    }
    return null;
  }

  function chosenAddons(groups, selectedByGroup) {
    const out = [];
    for (const g of groups) {
      const chosen = selectedByGroup[g.id] || [];
      for (const a of g.addons) if (chosen.includes(a.id)) out.push({ name: a.name, price: a.price });
    }
    return out;
  }

  // ---- the cart ----

  function sameAddons(a, b) {
    return a.length === b.length && a.every((x, i) => x.name === b[i].name);
  }

  function lineFromOrderItem(it, key) {
    return {
      key: key, id: it.id, itemId: it.itemId, name: it.name, variantId: it.variantId == null ? null : it.variantId,
      variantName: it.variantName || '', price: it.price, taxRate: it.taxRate, addons: (it.addons || []).slice(),
      qty: it.qty, kotQty: it.kotQty, note: it.note || '',
    };
  }

  // The lines of a loaded order that still hold a quantity.
  function cartFromOrder(order, nextKey) {
    return (order ? order.items : []).filter((it) => it.qty > 0).map((it) => lineFromOrderItem(it, nextKey()));
  }

  // One more of an item: onto a matching plain line, else as a new line.
  function addLine(cart, item, variant, addons, area, key) {
    const variantId = variant ? variant.id : null;
    const match = cart.find((l) => l.itemId === item.id && (l.variantId == null ? null : l.variantId) === variantId &&
      !l.note && sameAddons(l.addons, addons) && (l.id == null || l.qty >= l.kotQty));
    if (match) {
      match.qty += 1;
      return match;
    }
    const line = {
      key: key, itemId: item.id, name: item.name, variantId: variantId, variantName: variant ? variant.name : '',
      price: markupPrice(variant ? variant.price : item.price, area), taxRate: item.taxRate,
      addons: addons.map((a) => ({ name: a.name, price: a.price })), qty: 1, kotQty: 0, note: '',
    };
    cart.push(line);
    return line;
  }

  const SENT_TEXT = 'Already sent to kitchen — ask the cashier to remove it';

  // One less of a line; a line at 0 goes. Sent quantity stays while the
  // kitchen system is on. Answers the error text or null.
  function stepLine(cart, line, delta, kotOn) {
    if (delta < 0 && kotOn && line.qty <= line.kotQty) return SENT_TEXT;
    line.qty += delta;
    if (line.qty <= 0) cart.splice(cart.indexOf(line), 1);
    return null;
  }

  // "−" in the menu list: the last line of the item with unsent quantity, or
  // else its last line.
  function removeOne(cart, itemId, kotOn) {
    const lines = cart.filter((l) => l.itemId === itemId);
    if (!lines.length) return null;
    const unsent = lines.filter((l) => l.qty > l.kotQty);
    const line = unsent.length ? unsent[unsent.length - 1] : lines[lines.length - 1];
    return stepLine(cart, line, -1, kotOn);
  }

  function itemQty(cart, itemId) {
    return cart.filter((l) => l.itemId === itemId).reduce((n, l) => n + l.qty, 0);
  }

  function unitAmount(line) {
    return line.price + line.addons.reduce((s, a) => s + a.price, 0);
  }

  function cartTotals(cart) {
    let n = 0;
    let fresh = 0;
    let total = 0;
    for (const l of cart) {
      n += l.qty;
      fresh += Math.max(0, l.qty - l.kotQty);
      total += unitAmount(l) * l.qty;
    }
    return { n: n, fresh: fresh, total: total };
  }

  function signature(cart) {
    return JSON.stringify(cart.map((l) => [l.id == null ? null : l.id, l.itemId, l.variantId == null ? null : l.variantId,
      l.qty, l.note || '', l.addons.map((a) => a.name)]));
  }

  function isDirty(cart, kotOn, baseline) {
    if (kotOn) return cart.some((l) => l.qty !== l.kotQty);
    return signature(cart) !== baseline;
  }

  // The cart sheet's two lists while the kitchen system is on.
  function splitForSheet(cart, kotOn) {
    if (!kotOn) return { toSend: cart.slice(), inKitchen: [] };
    return {
      toSend: cart.filter((l) => l.qty > l.kotQty || l.kotQty === 0),
      inKitchen: cart.filter((l) => l.kotQty > 0 && l.qty <= l.kotQty),
    };
  }

  function appendQuickNote(text, note) {
    return text ? text + ', ' + note : note;
  }

  // The body of POST /api/order: the loaded order's header fields (or a new
  // order's), the open table, and every cart line.
  function sendPayload(order, tableId, cart) {
    const o = order || {};
    return {
      id: order ? order.id : null,
      orderType: 'dine_in',
      tableId: tableId,
      pax: order ? o.pax : 0,
      customerName: order ? o.customerName : '',
      customerPhone: order ? o.customerPhone : '',
      customerAddress: order ? o.customerAddress : '',
      note: order ? o.note : '',
      discountType: order ? o.discountType : 'percent',
      discountValue: order ? o.discountValue : 0,
      couponCode: order ? o.couponCode : '',
      packingCharge: order ? o.packingCharge : 0,
      deliveryCharge: order ? o.deliveryCharge : 0,
      tip: order ? o.tip : 0,
      items: cart.map((l) => ({
        id: l.id == null ? null : l.id, itemId: l.itemId, name: l.name, variantId: l.variantId == null ? null : l.variantId,
        variantName: l.variantName, price: l.price, addons: l.addons, taxRate: l.taxRate, qty: l.qty, kotQty: l.kotQty,
        note: l.note,
      })),
      // The copy the cart was made from: the counter refuses a save over a newer one.
      revision: order ? order.revision : null,
    };
  }

  // The counter's refusal of a save made over an older copy of the order.
  const CHANGED_TEXT = 'This order was changed on another device. It has been reloaded: check it and save again.';

  // Told apart from the other refusals of the same status (a printed bill).
  function isChangedElsewhere(status, text) {
    return status === 409 && text === CHANGED_TEXT;
  }

  // The counter's answer about an order that has left the floor (settled,
  // cancelled or merged there, or gone): the phone holding it goes back to
  // the tables.
  function isOrderGone(status) {
    return status === 404;
  }

  // The order as it now stands on the counter, with the lines added here and
  // not saved; the baseline is that of the order alone.
  function reloadKeepingNew(order, cart, nextKey) {
    const loaded = cartFromOrder(order, nextKey);
    return { cart: loaded.concat(cart.filter((l) => l.id == null)), baseline: signature(loaded) };
  }

  // What a send does. After a save that went through and a KOT request that
  // did not, the page holds the saved order; while the cart is unchanged
  // since, a retry asks only for the KOT.
  function sendSteps(kotOn, order, cart, savedAwaitingKot) {
    if (kotOn && savedAwaitingKot && order && order.id === savedAwaitingKot.orderId &&
        signature(cart) === savedAwaitingKot.signature) {
      return ['kot'];
    }
    return kotOn ? ['save', 'kot'] : ['save'];
  }

  return {
    markupPrice, formatMoney, elapsedLabel,
    PIN_MAX, PIN_MIN, PIN_WAIT_MS, pinPress, pinAttemptDelay, pinRefusalText, pinDots,
    tableState, occupied, runningTables, pickArea,
    isSellable, rowPrice, searchItems, parseAddons, groupsForItem, toggleAddon, missingChoice, chosenAddons,
    SENT_TEXT, lineFromOrderItem, cartFromOrder, addLine, stepLine, removeOne, itemQty, unitAmount, cartTotals,
    signature, isDirty, splitForSheet, appendQuickNote, sendPayload, sendSteps,
    CHANGED_TEXT, isChangedElsewhere, isOrderGone, reloadKeepingNew,
  };
});

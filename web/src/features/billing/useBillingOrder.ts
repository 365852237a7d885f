// The billing screen's order and the program: reading it when the screen
// opens, saving the cart, taking in changes made on waiter phones and the
// kitchen display, and the table's other bills. The screen's state lives in
// its reducer; this hook sends it the events of what the program answered.
import { useCallback, useEffect, useRef, type RefObject } from 'react';
import { api } from '../../shared/api';
import { errorKind, errorText } from '../../shared/errors';
import { useEventHub } from '../../shared/eventHub';
import { useT } from '../../shared/i18n/language';
import { useLeaveGuard, useNavigation, type View } from '../../shared/navigation';
import { listOf, LoadSequence } from '../../shared/newest';
import { isOn, orderClosed, orderLabel } from '../../shared/orders';
import { useAction } from '../../shared/ui/action';
import { useToast } from '../../shared/ui/toast';
import { useLatest } from '../../shared/useLatest';
import type { Snapshot } from './actions';
import { takesChanges } from './draft';
import { cartChanged, closedToast, orderInput, refreshOutcome } from './model';
import { keepUnsaved, unsavedNotice } from './unsavedNotices';
import type { Reference, ScreenEvent } from './screen';
import type { AddonGroup, ApprovedDiscount } from './types';
import type { Customer, Order } from '../../shared/records';

async function loadReference(): Promise<Reference> {
  const [categories, items, areas, tables, groupRows, addonRows, coupons, users] = await Promise.all([
    api.listCategories(),
    api.listItems(),
    api.listAreas(),
    api.listTables(),
    api.crudList('addon_groups'),
    api.crudList('addons'),
    api.crudList('coupons'),
    api.listUsers(),
  ]);
  const addons = listOf(addonRows);
  const groups = new Map<number, AddonGroup>();
  for (const row of listOf(groupRows)) {
    groups.set(row.id, {
      id: row.id,
      name: row.name,
      minSelect: Number(row.minSelect) || 0,
      maxSelect: Number(row.maxSelect) || 0,
      addons: addons.filter((addon) => addon.groupId === row.id && isOn(addon.available)),
    });
  }
  return {
    categories: listOf(categories).filter((category) => isOn(category.active)),
    items: listOf(items),
    areas: listOf(areas),
    tableAreas: new Map(listOf(tables).map((table) => [table.id, table.areaId])),
    groups,
    coupons: listOf(coupons),
    staff: listOf(users).filter((user) => isOn(user.active)),
  };
}

/**
 * A save refused because another window or device settled, cancelled or
 * merged the order: the order as it now stands. The one caller that sees it
 * (an action, the leave guard) leaves the order through `leaveClosed`.
 */
class ClosedElsewhere extends Error {
  constructor(readonly order: Order) {
    super(`Order #${order.id} is ${order.status}`);
  }
}

const floor: View = { page: 'floor' };

export interface BillingOrder {
  /**
   * Saves the cart as it stands now, with an approved discount in place of the
   * screen's when one is given; a save refused for an older copy reloads the
   * order and fails. A save refused because the order was closed elsewhere
   * fails too: the action or the leave guard that asked for it leaves the order.
   */
  saveCart: (approved?: ApprovedDiscount) => Promise<Order>;
  /** The customer record for a phone; only the newest lookup's answer is applied. */
  lookupCustomer: (phone: string) => Promise<Customer | null>;
  /** Leaves on the screen's own account: the leave guard lets it through without saving. */
  leaveTo: (target: View) => void;
  /**
   * Runs one action at a time; another asked for meanwhile does nothing. One that finds the order
   * closed elsewhere leaves it (`leaveClosed`), naming no dish when the action meant to drop the
   * cart's changes (`dropsCart`).
   */
  runAction: <T>(work: () => Promise<T>, options?: { dropsCart?: boolean }) => Promise<T | undefined>;
  isBusy: () => boolean;
}

/**
 * `latestRef` is the screen as it stands when async work gets to it;
 * `tableId` and `loaded` name the order whose table's other bills are read.
 */
export function useBillingOrder({
  view,
  send,
  latestRef,
  tableId,
  loaded,
}: {
  view: View;
  send: (event: ScreenEvent) => void;
  latestRef: RefObject<Snapshot>;
  tableId: number | null;
  loaded: Order | null;
}): BillingOrder {
  const t = useT();
  const toast = useToast();
  const runner = useAction();
  const { tick } = useEventHub();
  const { navigate } = useNavigation();

  // Flags the handlers set and read at once, before any render could show them.
  const busyRef = useRef(false);
  const leavingRef = useRef(false);
  // Answers that may come back out of order: only the newest is applied.
  const lookups = useRef(new LoadSequence());
  const chipLoads = useRef(new LoadSequence());
  const refreshes = useRef(new LoadSequence());

  const leaveTo = useCallback(
    (target: View) => {
      leavingRef.current = true;
      navigate(target);
    },
    [navigate],
  );

  // ----- saving

  /**
   * The one answer to an order that another window or device closed under
   * this screen: the dishes the cart added to it were never saved, so they
   * stay in view above every screen, named one by one, until the cashier has
   * put them on a new bill and dismisses them (unless the cashier was dropping
   * the cart's changes anyway: `dropsCart`). The screen never stays on the
   * closed bill: it leaves for `target`, or, given none, lets the navigation
   * that asked go on.
   */
  const leaveClosed = useCallback(
    (closed: Order, target: View | null, dropsCart = false) => {
      const { loaded, cart } = latestRef.current;
      const notice = dropsCart ? null : unsavedNotice(loaded, cart, closed);
      if (notice) keepUnsaved(notice);
      else toast(closedToast(closed, t));
      if (target) leaveTo(target);
      else leavingRef.current = true;
    },
    [latestRef, leaveTo, t, toast],
  );

  /**
   * The order as it now stands when `error` refused a change because the
   * order was closed elsewhere, else null. The program says so as a conflict:
   * the order is read again to tell a closed one from one only changed.
   */
  const closedBy = useCallback(
    async (error: unknown): Promise<Order | null> => {
      if (error instanceof ClosedElsewhere) return error.order;
      const { loaded } = latestRef.current;
      // An order this screen settled is closed by its own hand.
      if (!loaded || orderClosed(loaded) || errorKind(error) !== 'conflict') return null;
      const fetched = await api.getOrder(loaded.id).catch(() => null);
      return fetched && orderClosed(fetched) ? fetched : null;
    },
    [latestRef],
  );

  const saveCart = useCallback(async (approved?: ApprovedDiscount): Promise<Order> => {
    const s = latestRef.current;
    if (s.cart.length === 0) throw new Error(t('Add at least one item.'));
    let saved: Order;
    try {
      saved = await api.saveOrder(
        orderInput({
          loaded: s.loaded,
          orderType: s.orderType,
          tableId: s.table.id,
          customer: s.customer,
          discount: approved?.discount ?? s.discount,
          charges: s.charges,
          userId: s.session.user?.id ?? null,
          cart: s.cart,
        }),
        approved?.approval ?? null,
      );
    } catch (error) {
      // Someone else saved or closed the order since it was loaded here: a
      // conflict, whatever its words, is answered by reading the order again.
      if (!s.loaded || errorKind(error) !== 'conflict') throw error;
      const fetched = await api.getOrder(s.loaded.id);
      if (orderClosed(fetched)) throw new ClosedElsewhere(fetched);
      // Changed, not closed: the screen shows the order as it now stands, with
      // the lines added here and not saved, and the cashier saves again.
      send({ type: 'reloaded', order: fetched });
      throw new Error(t(errorText(error)));
    }
    // The cashier's own discount took the place of any coupon: no coupon was taken off.
    if (approved) send({ type: 'discountSet', discount: approved.discount });
    // Lines picked while the save was on its way stay in the cart.
    send({ type: 'saved', order: saved, sentKeys: s.cart.map((line) => line.key) });
    return saved;
  }, [latestRef, send, t]);

  const lookupCustomer = useCallback(
    async (phone: string): Promise<Customer | null> => {
      const ticket = lookups.current.begin();
      const text = phone.trim();
      if (text.length < 6) {
        send({ type: 'customerFound', record: null });
        return null;
      }
      let found: Customer | null = null;
      try {
        found = (await api.findCustomer(text)) ?? null;
      } catch {
        found = null;
      }
      if (lookups.current.isNewest(ticket)) send({ type: 'customerFound', record: found });
      return found;
    },
    [send],
  );

  // ----- opening

  const openingRef = useLatest({ view, toast, lookupCustomer, send });
  useEffect(() => {
    const { view: target, toast: show, lookupCustomer: lookup, send: tell } = openingRef.current;
    let alive = true;
    // Fire and forget: every failure is caught inside and told to the cashier.
    void (async () => {
      try {
        const data = await loadReference();
        if (alive) tell({ type: 'referenceLoaded', reference: data });
      } catch (error) {
        if (alive) show(errorText(error), 'error');
      }
      if (target.orderId == null) return;
      try {
        const order = await api.getOrder(target.orderId);
        if (!alive) return;
        tell({ type: 'loaded', order });
        // The strip and the redemption need the customer's record, as after the customer dialog.
        if (order.customerPhone) void lookup(order.customerPhone);
      } catch (error) {
        if (alive) show(errorText(error), 'error');
      } finally {
        if (alive) tell({ type: 'opened' });
      }
    })();
    return () => {
      alive = false;
    };
    // Opens once: the shell builds a fresh screen for every target.
  }, [openingRef]);

  // ----- other bills of the table

  // Read again after every load too: a merge or split keeps this order's id but changes the table's bills.
  useEffect(() => {
    const ticket = chipLoads.current.begin();
    if (tableId == null || loaded == null) return;
    api
      .tableOrders(tableId)
      .then((rows) => {
        if (chipLoads.current.isNewest(ticket)) send({ type: 'chipsLoaded', chips: listOf(rows) });
      })
      .catch(() => {});
  }, [tableId, loaded, send]);

  // ----- running actions and leaving

  // An order settled here takes no more actions: a save or a second settlement could only be refused.
  const isBusy = useCallback(() => busyRef.current || orderClosed(latestRef.current.loaded), [latestRef]);

  const runAction = useCallback(
    async <T,>(work: () => Promise<T>, { dropsCart = false }: { dropsCart?: boolean } = {}): Promise<T | undefined> => {
      if (isBusy()) return undefined;
      busyRef.current = true;
      send({ type: 'busySet', busy: true });
      try {
        return await runner(async () => {
          try {
            return await work();
          } catch (error) {
            // Any step of any action may find the order closed elsewhere: its save, a
            // settlement of the bill as printed, a KOT, a move. None leaves the screen on it.
            const closed = await closedBy(error);
            if (!closed) throw error;
            leaveClosed(closed, floor, dropsCart);
            return undefined;
          }
        });
      } finally {
        busyRef.current = false;
        send({ type: 'busySet', busy: false });
      }
    },
    [runner, send, isBusy, closedBy, leaveClosed],
  );

  useLeaveGuard(async () => {
    if (leavingRef.current) return true;
    const s = latestRef.current;
    // A closed bill has nothing to save, even where today's settings would work out another total.
    if (!takesChanges(s) || s.cart.length === 0 || !cartChanged(s.loaded, s.cart, s.preview.total, s.charges.tip)) return true;
    try {
      const saved = await saveCart();
      toast(t('{label} saved', { label: orderLabel(saved, t) }));
      return true;
    } catch (error) {
      // Closed elsewhere: the cashier goes where he was going (the tables, the
      // orders, the lock), and the dishes not saved go with him in view.
      const closed = await closedBy(error);
      if (closed) {
        leaveClosed(closed, null);
        return true;
      }
      toast(errorText(error), 'error');
      return false;
    }
  });

  // ----- changes made on waiter phones and the kitchen display

  const seenTick = useRef(tick);
  useEffect(() => {
    if (tick === seenTick.current) return;
    seenTick.current = tick;
    // The order settled here changed in the program by this screen's own hand.
    if (isBusy() || leavingRef.current) return;
    const ticket = refreshes.current.begin();
    const before = latestRef.current;
    // Fire and forget: every failure is caught inside.
    void (async () => {
      let fetched: Order | null = null;
      try {
        if (before.loaded) {
          fetched = await api.getOrder(before.loaded.id);
        } else if (before.orderType === 'dine_in' && before.table.id != null) {
          const open = listOf(await api.tableOrders(before.table.id));
          if (open.length > 0) fetched = await api.getOrder(open[0].id);
        }
      } catch {
        return;
      }
      const now = latestRef.current;
      // An action, a newer refresh or another order took over meanwhile.
      if (!refreshes.current.isNewest(ticket) || busyRef.current || leavingRef.current) return;
      if ((now.loaded?.id ?? null) !== (before.loaded?.id ?? null)) return;
      const outcome = refreshOutcome(now.loaded, now.cart, fetched, t);
      if (outcome.kind === 'closed') {
        leaveClosed(outcome.order, floor);
      } else if (outcome.kind === 'reload') {
        send({ type: 'reloaded', order: outcome.order });
        toast(outcome.toast);
      }
    })();
  }, [tick, latestRef, leaveClosed, send, t, toast, isBusy]);

  return { saveCart, lookupCustomer, leaveTo, runAction, isBusy };
}

// The billing screen: one order (a table, a pick-up or a delivery) with the
// menu on the left and the cart, the bill and the actions on the right. The
// order lives in the program; the cart is this screen's unsaved copy, and
// every action saves it first.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { api, type User } from '../../shared/api';
import { listOf } from '../../shared/newest';
import { errorText } from '../../shared/errors';
import { useEventHub } from '../../shared/eventHub';
import { useT } from '../../shared/i18n/language';
import { useLeaveGuard, useNavigation, type View } from '../../shared/navigation';
import {
  isOn,
  type Addon,
  type Area,
  type Category,
  type Customer,
  type DiningTable,
  type Item,
  type Order,
  type OrderSummary,
  type OrderType,
  type Variant,
} from '../../shared/orders';
import { useSession } from '../../shared/session';
import { useFeatures, useSettings } from '../../shared/settings';
import { isTextField } from '../../shared/tableTyping';
import { useAction } from '../../shared/ui/action';
import { topmostModal } from '../../shared/ui/dialogKeys';
import { useToast } from '../../shared/ui/toast';
import { billingActions, type OpenDialog, type Snapshot } from './actions';
import { CartList } from './CartPanel';
import { ChargesDialog } from './ChargesDialog';
import { CustomerDialog } from './CustomerDialog';
import { CustomerStrip } from './CustomerStrip';
import { DiscountDialog } from './DiscountDialog';
import { ItemNoteDialog } from './ItemNoteDialog';
import { loyaltyValues, redemption } from './loyalty';
import { MenuPanel } from './MenuPanel';
import { MergeDialog } from './MergeDialog';
import {
  addToCart,
  applyQty,
  areaPrice,
  cartChanged,
  cartFromOrder,
  changedElsewhere,
  hasUnsentLines,
  initialCharges,
  kChangedElsewhere,
  orderInput,
  orderLabel,
  previewBill,
  refreshOutcome,
  selectedLine,
  setQtyStep,
  stepSelection,
} from './model';
import { MoveTableDialog } from './MoveTableDialog';
import { autoDiscount, currentOffer } from './offers';
import { OrderHeader } from './OrderHeader';
import { PartPaymentDialog } from './PartPaymentDialog';
import { ReasonDialog } from './ReasonDialog';
import { SplitDialog } from './SplitDialog';
import { SwitchTableDialog } from './SwitchTableDialog';
import { Totals } from './Totals';
import type { AddonChoice, AddonGroup, CartLine, Charges, Coupon, CustomerFields, Discount, PayMode } from './types';
import './billing.css';

/** What the screen reads once when it opens. */
interface Reference {
  categories: Category[];
  items: Item[];
  areas: Area[];
  tableAreas: Map<number, number>;
  groups: Map<number, AddonGroup>;
  coupons: Coupon[];
  staff: User[];
}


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
  const addons = listOf<AddonChoice>(addonRows);
  const groups = new Map<number, AddonGroup>();
  for (const row of listOf<Omit<AddonGroup, 'addons'>>(groupRows)) {
    groups.set(row.id, {
      id: row.id,
      name: row.name,
      minSelect: Number(row.minSelect) || 0,
      maxSelect: Number(row.maxSelect) || 0,
      addons: addons.filter((addon) => addon.groupId === row.id && isOn(addon.available)),
    });
  }
  return {
    categories: listOf<Category>(categories).filter((category) => isOn(category.active)),
    items: listOf<Item>(items),
    areas: listOf<Area>(areas),
    tableAreas: new Map(listOf<DiningTable>(tables).map((table) => [table.id, table.areaId])),
    groups,
    coupons: listOf<Coupon>(coupons),
    staff: listOf<User>(users).filter((user) => isOn(user.active)),
  };
}

const payModes: ReadonlyArray<{ mode: PayMode; label: string; key: string }> = [
  { mode: 'cash', label: 'Cash', key: 'Alt+1' },
  { mode: 'card', label: 'Card', key: 'Alt+2' },
  { mode: 'upi', label: 'UPI', key: 'Alt+3' },
  { mode: 'part', label: 'Part', key: 'Alt+4' },
  { mode: 'credit', label: 'Credit', key: 'Alt+5' },
  { mode: 'nc', label: 'NC', key: 'Alt+6' },
];

const noDiscount: Discount = { type: 'percent', value: 0, code: '' };

export function BillingScreen({ view }: { view: View }) {
  const t = useT();
  const toast = useToast();
  const runner = useAction();
  const session = useSession();
  const { settings } = useSettings();
  const features = useFeatures();
  const { tick, printers } = useEventHub();
  const { navigate } = useNavigation();
  const searchRef = useRef<HTMLInputElement>(null);

  const [reference, setReference] = useState<Reference | null>(null);
  const [loaded, setLoaded] = useState<Order | null>(null);
  // Set once the target's order has been read (or there is none): the happy-hour rule waits for it.
  const [opened, setOpened] = useState(view.orderId == null);
  const [orderType, setOrderType] = useState<OrderType>(view.orderType ?? 'dine_in');
  const [table, setTable] = useState<{ id: number | null; name: string }>({ id: view.tableId ?? null, name: view.tableName ?? '' });
  const [cart, setCartState] = useState<CartLine[]>([]);
  const [customer, setCustomer] = useState<CustomerFields>(() => ({
    name: '',
    phone: '',
    address: '',
    pax: 0,
    note: '',
    captainId: session.user?.role === 'captain' ? session.user.id : null,
  }));
  const [record, setRecord] = useState<Customer | null>(null);
  const [discount, setDiscount] = useState<Discount>(noDiscount);
  const [charges, setCharges] = useState<Charges>(() => initialCharges(view.orderType ?? 'dine_in', settings));
  const [payMode, setPayMode] = useState<PayMode>('cash');
  const [redeemOn, setRedeemOn] = useState(false);
  const [busy, setBusy] = useState(false);
  const [selectedKey, setSelectedKey] = useState<string | null>(null);
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [chips, setChips] = useState<OrderSummary[]>([]);

  // Async work reads the state through these refs, as it stands when the work gets to it.
  const cartRef = useRef<CartLine[]>([]);
  const busyRef = useRef(false);
  const leavingRef = useRef(false);

  const canSettle = session.level('settle') !== 'deny';
  const canDiscount = session.level('discount') !== 'deny';

  // ----- derived values

  const area = useMemo(() => {
    if (!reference || orderType !== 'dine_in' || table.id == null) return null;
    const areaId = reference.tableAreas.get(table.id);
    return reference.areas.find((candidate) => candidate.id === areaId) ?? null;
  }, [reference, orderType, table.id]);
  const priceOf = useCallback((paise: number) => areaPrice(paise, area), [area]);
  const markupValue = Number(area?.markupValue ?? 0);
  const markupChip =
    area && markupValue > 0
      ? t('{area} prices {markup}', {
          area: area.name,
          markup: area.markupType === 'percent' ? `+${markupValue}%` : `+₹${markupValue}`,
        })
      : null;

  const preview = useMemo(
    () =>
      previewBill({
        orderType,
        lines: cart,
        discountType: discount.type,
        discountValue: discount.value,
        packing: charges.packing,
        delivery: charges.delivery,
        settings,
      }),
    [orderType, cart, discount.type, discount.value, charges.packing, charges.delivery, settings],
  );
  const loyalty = useMemo(() => loyaltyValues(settings), [settings]);
  const redeem = redemption(record ? Number(record.points) || 0 : null, redeemOn, preview.total, charges.tip, loyalty);
  const unsent = hasUnsentLines(cart, loaded);
  const selected = selectedLine(cart, selectedKey);
  const captainName =
    customer.captainId == null ? null : (reference?.staff.find((user) => user.id === customer.captainId)?.name ?? null);

  const latest = useRef<Snapshot>(null as unknown as Snapshot);
  latest.current = {
    loaded,
    table,
    customer,
    charges,
    preview,
    redemption: redeem,
    payMode,
    settings,
    printers,
    kotOn: features.kot,
    session,
  };
  // Members the snapshot of the actions does not carry.
  const extra = useRef({ orderType, discount, t, toast });
  extra.current = { orderType, discount, t, toast };

  // ----- order state

  const setCart = useCallback((next: CartLine[]) => {
    cartRef.current = next;
    setCartState(next);
  }, []);

  const loadOrder = useCallback(
    (order: Order, lines?: CartLine[]) => {
      latest.current.loaded = order;
      setLoaded(order);
      setOrderType(order.orderType);
      setTable({ id: order.tableId ?? null, name: order.tableName ?? '' });
      setCart(lines ?? cartFromOrder(order));
      setCustomer({
        name: order.customerName ?? '',
        phone: order.customerPhone ?? '',
        address: order.customerAddress ?? '',
        pax: Number(order.pax) || 0,
        note: order.note ?? '',
        captainId: order.waiterId ?? null,
      });
      setDiscount({
        type: order.discountType === 'percent' ? 'percent' : 'flat',
        value: Number(order.discountValue) || 0,
        code: order.couponCode ?? '',
      });
      setCharges({ packing: order.packingCharge, delivery: order.deliveryCharge, tip: order.tip });
    },
    [setCart],
  );

  // A change this screen made itself and did not load (a bill printed, a
  // settlement): the copy it holds is current again, not an older one.
  const keepRevision = useCallback((order: Order) => {
    const current = latest.current.loaded;
    if (!current || current.id !== order.id) return;
    const next = { ...current, revision: order.revision };
    latest.current.loaded = next;
    setLoaded(next);
  }, []);

  const leaveTo = useCallback(
    (target: View) => {
      leavingRef.current = true;
      navigate(target);
    },
    [navigate],
  );

  /**
   * After a save refused for an older copy: the order as it now stands, with
   * the lines added here and not saved, and the refusal to show.
   */
  const reloadChanged = useCallback(
    async (orderId: number): Promise<Error> => {
      const { t: tr, toast: show } = extra.current;
      const fetched = (await api.getOrder(orderId)) as Order;
      const outcome = changedElsewhere(cartRef.current, fetched, tr);
      if (outcome.kind === 'leave') {
        show(outcome.toast);
        leaveTo({ page: 'floor' });
      } else {
        loadOrder(outcome.order, outcome.cart);
      }
      return new Error(tr(kChangedElsewhere));
    },
    [leaveTo, loadOrder],
  );

  const saveCart = useCallback(async (): Promise<Order> => {
    const s = latest.current;
    const sent = cartRef.current;
    if (sent.length === 0) throw new Error(extra.current.t('Add at least one item.'));
    let saved: Order;
    try {
      saved = (await api.saveOrder(
        orderInput({
          loaded: s.loaded,
          orderType: extra.current.orderType,
          tableId: s.table.id,
          customer: s.customer,
          discount: extra.current.discount,
          charges: s.charges,
          userId: s.session.user?.id ?? null,
          cart: sent,
        }),
      )) as Order;
    } catch (error) {
      if (!s.loaded || errorText(error) !== kChangedElsewhere) throw error;
      throw await reloadChanged(s.loaded.id);
    }
    // Lines picked while the save was on its way stay in the cart.
    const sentKeys = new Set(sent.map((line) => line.key));
    const later = cartRef.current.filter((line) => line.id === undefined && !sentKeys.has(line.key));
    loadOrder(saved, [...cartFromOrder(saved), ...later]);
    return saved;
  }, [loadOrder, reloadChanged]);

  const lookupSeq = useRef(0);
  /** The customer record for a phone; only the newest lookup's answer is applied. */
  const lookupCustomer = useCallback(async (phone: string): Promise<Customer | null> => {
    const seq = ++lookupSeq.current;
    const text = phone.trim();
    if (text.length < 6) {
      setRecord(null);
      return null;
    }
    let found: Customer | null = null;
    try {
      found = ((await api.findCustomer(text)) as Customer | null) ?? null;
    } catch {
      found = null;
    }
    if (seq === lookupSeq.current) setRecord(found);
    return found;
  }, []);

  // ----- opening

  useEffect(() => {
    let alive = true;
    (async () => {
      try {
        const data = await loadReference();
        if (alive) setReference(data);
      } catch (error) {
        if (alive) toast(errorText(error), 'error');
      }
      if (view.orderId == null) return;
      try {
        const order = (await api.getOrder(view.orderId)) as Order;
        if (!alive) return;
        loadOrder(order);
        // The strip and the redemption need the customer's record, as after the customer dialog.
        if (order.customerPhone) void lookupCustomer(order.customerPhone);
      } catch (error) {
        if (alive) toast(errorText(error), 'error');
      } finally {
        if (alive) setOpened(true);
      }
    })();
    searchRef.current?.focus();
    return () => {
      alive = false;
    };
    // Opens once: the shell builds a fresh screen for every target.
  }, []);

  useEffect(() => {
    if (reference) searchRef.current?.focus();
  }, [reference]);

  // Another customer (or none) ends a redemption.
  useEffect(() => setRedeemOn(false), [record?.id]);

  // ----- happy hours

  const lastOffer = useRef<{ code: string | null; zero: boolean } | null>(null);
  const offer = reference ? currentOffer(reference.coupons, preview.subtotal, new Date()) : null;
  const offerCode = offer?.code ?? null;
  const zero = preview.subtotal === 0;
  useEffect(() => {
    if (!reference || !opened) return;
    const last = lastOffer.current;
    if (last && last.code === offerCode && last.zero === zero) return;
    lastOffer.current = { code: offerCode, zero };
    const next = autoDiscount(extra.current.discount, offer, reference.coupons);
    if (next) setDiscount(next);
  });

  // ----- other bills of the table

  // Read again after every load too: a merge or split keeps this order's id but changes the table's bills.
  const chipSeq = useRef(0);
  useEffect(() => {
    const seq = ++chipSeq.current;
    if (table.id == null || loaded == null) {
      setChips([]);
      return;
    }
    api
      .tableOrders(table.id)
      .then((rows) => {
        if (seq === chipSeq.current) setChips(listOf<OrderSummary>(rows));
      })
      .catch(() => {});
  }, [table.id, loaded]);

  // ----- running actions and leaving

  const runAction = useCallback(
    async <T,>(work: () => Promise<T>): Promise<T | undefined> => {
      if (busyRef.current) return undefined;
      busyRef.current = true;
      setBusy(true);
      try {
        return await runner(work);
      } finally {
        busyRef.current = false;
        setBusy(false);
      }
    },
    [runner],
  );

  const actions = useMemo(
    () =>
      billingActions({
        latest,
        cart: cartRef,
        busy: busyRef,
        saveCart,
        loadOrder,
        keepRevision,
        runAction,
        leaveTo,
        setDialog,
        t: (text, values) => extra.current.t(text, values),
        toast: (text, kind) => extra.current.toast(text, kind),
      }),
    [saveCart, loadOrder, keepRevision, runAction, leaveTo],
  );

  useLeaveGuard(async () => {
    if (leavingRef.current) return true;
    const s = latest.current;
    if (cartRef.current.length === 0 || !cartChanged(s.loaded, cartRef.current, s.preview.total, s.charges.tip)) return true;
    try {
      const saved = await saveCart();
      toast(t('{label} saved', { label: orderLabel(saved, t) }));
      return true;
    } catch (error) {
      toast(errorText(error), 'error');
      return false;
    }
  });

  // ----- changes made on waiter phones and the kitchen display

  const seenTick = useRef(tick);
  const refreshSeq = useRef(0);
  useEffect(() => {
    if (tick === seenTick.current) return;
    seenTick.current = tick;
    if (busyRef.current || leavingRef.current) return;
    const seq = ++refreshSeq.current;
    const before = latest.current;
    const beforeType = extra.current.orderType;
    (async () => {
      let fetched: Order | null = null;
      try {
        if (before.loaded) {
          fetched = (await api.getOrder(before.loaded.id)) as Order;
        } else if (beforeType === 'dine_in' && before.table.id != null) {
          const open = listOf<OrderSummary>(await api.tableOrders(before.table.id));
          if (open.length > 0) fetched = (await api.getOrder(open[0].id)) as Order;
        }
      } catch {
        return;
      }
      const now = latest.current;
      // An action, a newer refresh or another order took over meanwhile.
      if (seq !== refreshSeq.current || busyRef.current || leavingRef.current) return;
      if ((now.loaded?.id ?? null) !== (before.loaded?.id ?? null)) return;
      const outcome = refreshOutcome(now.loaded, cartRef.current, fetched, extra.current.t);
      if (outcome.kind === 'leave') {
        toast(outcome.toast);
        leaveTo({ page: 'floor' });
      } else if (outcome.kind === 'reload') {
        loadOrder(outcome.order, outcome.cart);
        toast(outcome.toast);
      }
    })();
  }, [tick, leaveTo, loadOrder, toast]);

  // ----- cart operations for the menu side

  const setLineQty = useCallback(async (key: string, q: number) => {
    const line = cartRef.current.find((candidate) => candidate.key === key);
    if (!line) return;
    const step = setQtyStep(line, q);
    if (step.approval) {
      const s = latest.current;
      const approver = await s.session.approve('void_item', {
        orderId: s.loaded?.id ?? null,
        amount: step.approval.amount,
        detail: step.approval.detail,
      });
      if (!approver) return;
    }
    setCart(applyQty(cartRef.current, key, q));
  }, [setCart]);

  const onAdd = useCallback(
    (item: Item, variant: Variant | null, addons: Addon[], qty: number) => {
      const result = addToCart(cartRef.current, item, variant, addons, qty, priceOf);
      if (!result.key) return;
      setCart(result.cart);
      setSelectedKey(result.key);
    },
    [priceOf, setCart],
  );

  const selectedRef = useRef<{ line: CartLine | null; key: string | null }>({ line: null, key: null });
  selectedRef.current = { line: selected, key: selectedKey };

  const menuHandlers = useMemo(
    () => ({
      onSelectStep: (delta: 1 | -1) => setSelectedKey(stepSelection(cartRef.current, selectedRef.current.key, delta)),
      onBumpSelected: (delta: 1 | -1) => {
        const line = selectedLine(cartRef.current, selectedRef.current.key);
        if (line) void setLineQty(line.key, line.qty + delta);
      },
      onClearSelected: () => {
        const line = selectedLine(cartRef.current, selectedRef.current.key);
        if (!line) return;
        void setLineQty(line.key, 0);
        setSelectedKey(null);
      },
      onBack: () => navigate({ page: 'floor' }),
    }),
    [setLineQty, navigate],
  );

  const onSpecialChanged = useCallback((itemId: number, on: boolean) => {
    setReference((data) =>
      data ? { ...data, items: data.items.map((item) => (item.id === itemId ? { ...item, isSpecial: on } : item)) } : data,
    );
  }, []);

  const chooseType = (type: OrderType) => {
    setOrderType(type);
    // A stored order keeps its charges; a new one starts with those of its type.
    if (!loaded) setCharges((current) => ({ ...initialCharges(type, settings), tip: current.tip }));
  };

  const openBill = (order: OrderSummary) =>
    navigate({ page: 'billing', orderType: 'dine_in', tableId: table.id ?? undefined, tableName: table.name || undefined, orderId: order.id });

  // ----- keys of the whole screen

  const keyState = useRef({ actions, canSettle, canDiscount, kotOn: features.kot, cartEmpty: true });
  keyState.current = { actions, canSettle, canDiscount, kotOn: features.kot, cartEmpty: cart.length === 0 };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const k = keyState.current;
      const ctrl = event.ctrlKey || event.metaKey;
      const fn = /^F(\d{1,2})$/.exec(event.key);
      const fnNo = fn ? Number(fn[1]) : 0;
      const save = ctrl && !event.altKey && event.code === 'KeyS';
      // The web view's own meanings (help, reload, find…) would lose the cart.
      if ((fnNo >= 1 && fnNo <= 10) || save) event.preventDefault();
      if (topmostModal(document)) return;
      if (save) {
        if (!k.cartEmpty) void k.actions.holdOrder();
        return;
      }
      if (fnNo >= 1 && fnNo <= 10) {
        if (ctrl || event.altKey) return;
        switch (fnNo) {
          case 1:
          case 2:
            if (k.kotOn) void k.actions.sendKotNow(fnNo === 2);
            break;
          case 3:
            void k.actions.issueBill();
            break;
          case 4:
            void k.actions.settleNow();
            break;
          case 5:
            if (!k.cartEmpty) void k.actions.holdOrder();
            break;
          case 6:
            setDialog({ kind: 'customer' });
            break;
          case 7:
            if (k.canDiscount) setDialog({ kind: 'discount' });
            break;
          case 8: {
            const line = selectedLine(cartRef.current, selectedRef.current.key);
            if (line) setDialog({ kind: 'note', key: line.key });
            break;
          }
          case 9:
            setDialog({ kind: 'charges' });
            break;
          case 10:
            setDialog({ kind: 'switch' });
            break;
        }
        return;
      }
      const digit = /^Digit([1-6])$/.exec(event.code);
      if (event.altKey && !ctrl && digit) {
        event.preventDefault();
        if (k.canSettle) setPayMode(payModes[Number(digit[1]) - 1].mode);
        return;
      }
      if (event.defaultPrevented || ctrl || event.altKey) return;
      const active = document.activeElement;
      if (isTextField(active) || event.key === '?' || event.key === '/') return;
      const printable = event.key.length === 1;
      if (event.key === ' ' && active && active.matches('button, a, [role="button"]')) return;
      const moving = event.key.startsWith('Arrow') || event.key === 'Delete' || event.key === 'PageUp' || event.key === 'PageDown';
      // Focusing the box before the key's default action lets the key go on into it.
      if (printable || moving) searchRef.current?.focus();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // ----- layout

  const noteLine = dialog?.kind === 'note' ? cart.find((line) => line.key === dialog.key) : undefined;
  const closeDialog = () => setDialog(null);

  return (
    <div className="billing">
      {reference ? (
        <MenuPanel
          items={reference.items}
          categories={reference.categories}
          groups={reference.groups}
          cart={cart}
          priceOf={priceOf}
          markupChip={markupChip}
          searchRef={searchRef}
          onAdd={onAdd}
          onSetQty={(key, qty) => void setLineQty(key, qty)}
          onSelectStep={menuHandlers.onSelectStep}
          onBumpSelected={menuHandlers.onBumpSelected}
          onClearSelected={menuHandlers.onClearSelected}
          onBack={menuHandlers.onBack}
          onSpecialChanged={onSpecialChanged}
        />
      ) : (
        <div className="billing-nomenu" />
      )}
      <aside className="cart-panel">
        <OrderHeader
          orderType={orderType}
          hasTable={table.id != null}
          tableName={table.name}
          loaded={loaded}
          captainName={captainName}
          captainOn={features.captain}
          canMerge={session.level('merge') !== 'deny'}
          canSplit={session.level('split') !== 'deny'}
          canCancel={session.level('cancel') !== 'deny'}
          busy={busy}
          chips={chips}
          onType={chooseType}
          onCustomer={() => setDialog({ kind: 'customer' })}
          onMove={() => setDialog({ kind: 'move' })}
          onMerge={() => setDialog({ kind: 'merge' })}
          onSplit={() => setDialog({ kind: 'split' })}
          onCancel={() => setDialog({ kind: 'cancel' })}
          onSwitch={() => setDialog({ kind: 'switch' })}
          onChip={openBill}
        />
        {record ? (
          <CustomerStrip
            record={record}
            phone={customer.phone}
            loyaltyOn={loyalty.on}
            canRedeem={redeem.possible && canSettle}
            redeemOn={redeemOn}
            pointValue={loyalty.pointValue}
            onToggleRedeem={() => setRedeemOn((on) => !on)}
          />
        ) : null}
        <CartList
          cart={cart}
          selectedKey={selected?.key ?? null}
          kotOn={features.kot}
          onSelect={setSelectedKey}
          onSetQty={(key, qty) => void setLineQty(key, qty)}
          onNote={(key) => setDialog({ kind: 'note', key })}
        />
        <Totals
          preview={preview}
          discount={discount}
          charges={charges}
          orderType={orderType}
          gstOn={features.gst}
          redemption={redeem}
          canDiscount={canDiscount}
          onDiscount={() => setDialog({ kind: 'discount' })}
          onCharges={() => setDialog({ kind: 'charges' })}
        />
        {canSettle ? (
          <div className="pay-modes" role="radiogroup">
            {payModes.map(({ mode, label, key }) => (
              <label key={mode} className={payMode === mode ? 'pay-mode pay-mode-on' : 'pay-mode'} title={key}>
                <input type="radio" name="pay-mode" checked={payMode === mode} onChange={() => setPayMode(mode)} />
                {t(label)}
              </label>
            ))}
            {orderType === 'dine_in' ? (
              <button type="button" className="pay-tip" onClick={() => setDialog({ kind: 'charges' })}>
                {t('+ Tip')}
              </button>
            ) : null}
          </div>
        ) : null}
        <div className="cart-actions">
          {features.kot ? (
            <>
              <button type="button" className="btn btn-dark span-2" disabled={busy || !unsent} onClick={() => void actions.sendKotNow(false)}>
                {t('KOT')} <kbd>F1</kbd>
              </button>
              <button type="button" className="btn btn-dark span-2" disabled={busy || !unsent} onClick={() => void actions.sendKotNow(true)}>
                {t('KOT+Print')} <kbd>F2</kbd>
              </button>
            </>
          ) : null}
          <button
            type="button"
            className={`btn btn-secondary ${features.kot ? 'span-2' : 'span-6'}`}
            title={t('Save and keep the order open')}
            disabled={busy || cart.length === 0}
            onClick={() => void actions.holdOrder()}
          >
            {features.kot ? t('Hold') : t('Save / Hold')} <kbd>F5</kbd>
          </button>
          <button
            type="button"
            className={`btn btn-secondary ${canSettle ? 'span-3' : 'span-6'}`}
            disabled={busy || cart.length === 0}
            onClick={() => void actions.issueBill()}
          >
            {t('Print Bill')} <kbd>F3</kbd>
          </button>
          {canSettle ? (
            <button
              type="button"
              className="btn btn-primary span-3"
              disabled={busy || cart.length === 0}
              onClick={() => void actions.settleNow()}
            >
              {t('Save & Settle')} <kbd>F4</kbd>
            </button>
          ) : null}
        </div>
      </aside>

      {dialog?.kind === 'customer' ? (
        <CustomerDialog
          value={customer}
          orderType={orderType}
          captainOn={features.captain}
          staff={reference?.staff ?? []}
          lookup={lookupCustomer}
          onSave={(value) => {
            setCustomer(value);
            void lookupCustomer(value.phone);
            closeDialog();
          }}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'discount' ? (
        <DiscountDialog
          discount={discount}
          subtotal={preview.subtotal}
          coupons={reference?.coupons ?? []}
          orderId={loaded?.id ?? null}
          onApply={(next) => {
            setDiscount(next);
            closeDialog();
          }}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'charges' ? (
        <ChargesDialog
          orderType={orderType}
          charges={charges}
          onApply={(next) => {
            setCharges(next);
            closeDialog();
          }}
          onClose={closeDialog}
        />
      ) : null}
      {noteLine ? (
        <ItemNoteDialog
          note={noteLine.note}
          onSave={(note) => setCart(cartRef.current.map((line) => (line.key === noteLine.key ? { ...line, note } : line)))}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'part' ? (
        <PartPaymentDialog total={redeem.toPay} onSettle={actions.settleParts} onClose={closeDialog} />
      ) : null}
      {dialog?.kind === 'nc' ? (
        <ReasonDialog
          title={t('Complimentary (NC) bill')}
          label={t('Reason')}
          placeholder={t("e.g. Owner's guest, staff meal")}
          confirmText={t('Save as NC')}
          onConfirm={(reason) => actions.confirmNc(reason)}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'cancel' ? (
        <ReasonDialog
          title={t('Cancel order')}
          label={t('Reason')}
          placeholder={t('e.g. Customer left')}
          confirmText={t('Cancel order')}
          onConfirm={(reason) => actions.confirmCancel(reason)}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'move' ? (
        <MoveTableDialog currentTableId={table.id} onMove={(target) => void actions.moveTo(target)} onClose={closeDialog} />
      ) : null}
      {dialog?.kind === 'merge' && loaded ? (
        <MergeDialog currentOrderId={loaded.id} onMerge={(other) => void actions.mergeFrom(other)} onClose={closeDialog} />
      ) : null}
      {dialog?.kind === 'split' ? (
        <SplitDialog lines={cart} onCreate={(chosen) => void actions.createSplit(chosen)} onClose={closeDialog} />
      ) : null}
      {dialog?.kind === 'switch' ? (
        <SwitchTableDialog
          currentTableId={orderType === 'dine_in' ? table.id : null}
          onPick={(target) => {
            closeDialog();
            navigate(target);
          }}
          onClose={closeDialog}
        />
      ) : null}
    </div>
  );
}

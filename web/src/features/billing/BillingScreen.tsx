// The billing screen: one order (a table, a pick-up or a delivery) with the
// menu on the left and the cart, the bill and the actions on the right. The
// order lives in the program; the cart is this screen's unsaved copy, and
// every action saves it first.
import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';
import { api } from '../../shared/api';
import { useScreenKeys } from '../../shared/keymap';
import { listOf, LoadSequence } from '../../shared/newest';
import { errorText } from '../../shared/errors';
import { useEventHub } from '../../shared/eventHub';
import { useT } from '../../shared/i18n/language';
import { useLeaveGuard, useNavigation, type View } from '../../shared/navigation';
import { isOn } from '../../shared/orders';
import { SendBillDialog } from '../../shared/SendBillDialog';
import { useSession } from '../../shared/session';
import { useFeatures, useSettings } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { useToast } from '../../shared/ui/toast';
import { useLatest } from '../../shared/useLatest';
import { billingActions, type OpenDialog, type Snapshot } from './actions';
import { CartList } from './CartPanel';
import { ChargesDialog } from './ChargesDialog';
import { CustomerDialog } from './CustomerDialog';
import { CustomerStrip } from './CustomerStrip';
import { draftReducer, newDraft } from './draft';
import { DiscountDialog } from './DiscountDialog';
import { ItemNoteDialog } from './ItemNoteDialog';
import { billingKeys, payModes, reservesBillingKey, typesIntoSearch, type BillingCommand } from './keys';
import { loyaltyValues, redemption } from './loyalty';
import { MenuPanel } from './MenuPanel';
import { MergeDialog } from './MergeDialog';
import {
  areaPrice,
  cartChanged,
  changedElsewhere,
  hasUnsentLines,
  kChangedElsewhere,
  newLineKey,
  orderInput,
  orderLabel,
  previewBill,
  refreshOutcome,
  selectedLine,
  setQtyStep,
} from './model';
import { MoveTableDialog } from './MoveTableDialog';
import { currentOffer } from './offers';
import { OrderHeader } from './OrderHeader';
import { PartPaymentDialog } from './PartPaymentDialog';
import { ReasonDialog } from './ReasonDialog';
import { SplitDialog } from './SplitDialog';
import { SwitchTableDialog } from './SwitchTableDialog';
import { Totals } from './Totals';
import type { AddonGroup, Coupon, PayMode } from './types';
import './billing.css';
import type {
  Addon,
  Area,
  Category,
  Customer,
  Item,
  Order,
  OrderSummary,
  OrderType,
  User,
  Variant,
} from '../../shared/records';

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

  const [draft, dispatch] = useReducer(draftReducer, null, () =>
    newDraft(view, settings, session.user?.role === 'captain' ? session.user.id : null),
  );
  const { loaded, orderType, table, cart, customer, discount, charges } = draft;
  const [reference, setReference] = useState<Reference | null>(null);
  const [record, setRecord] = useState<Customer | null>(null);
  const [payMode, setPayMode] = useState<PayMode>('cash');
  // The customer whose points are being redeemed: another customer (or none) ends a redemption.
  const [redeemFor, setRedeemFor] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [chips, setChips] = useState<OrderSummary[]>([]);

  // Flags the handlers set and read at once, before any render could show them.
  const busyRef = useRef(false);
  const leavingRef = useRef(false);
  // Answers that may come back out of order: only the newest is applied.
  const lookups = useRef(new LoadSequence());
  const chipLoads = useRef(new LoadSequence());
  const refreshes = useRef(new LoadSequence());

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
  const redeemOn = record != null && redeemFor === record.id;
  const redeem = redemption(record ? Number(record.points) || 0 : null, redeemOn, preview.total, charges.tip, loyalty);
  const unsent = hasUnsentLines(cart, loaded);
  const selected = selectedLine(cart, draft.selectedKey);
  const captainName =
    customer.captainId == null ? null : (reference?.staff.find((user) => user.id === customer.captainId)?.name ?? null);
  // The table's other bills are shown for a stored order only.
  const tableChips = table.id != null && loaded != null ? chips : [];

  // Async work reads the screen through this as it stands when the work gets to it.
  const latestRef = useLatest<Snapshot>({
    loaded,
    orderType,
    table,
    cart,
    customer,
    discount,
    charges,
    preview,
    redemption: redeem,
    payMode,
    settings,
    printers,
    kotOn: features.kot,
    session,
  });

  // ----- saving and reloading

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
      const fetched = await api.getOrder(orderId);
      const outcome = changedElsewhere(latestRef.current.cart, fetched, t);
      if (outcome.kind === 'leave') {
        toast(outcome.toast);
        leaveTo({ page: 'floor' });
      } else {
        dispatch({ type: 'reloaded', order: outcome.order });
      }
      return new Error(t(kChangedElsewhere));
    },
    [latestRef, leaveTo, t, toast],
  );

  const saveCart = useCallback(async (): Promise<Order> => {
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
          discount: s.discount,
          charges: s.charges,
          userId: s.session.user?.id ?? null,
          cart: s.cart,
        }),
      );
    } catch (error) {
      if (!s.loaded || errorText(error) !== kChangedElsewhere) throw error;
      throw await reloadChanged(s.loaded.id);
    }
    // Lines picked while the save was on its way stay in the cart.
    dispatch({ type: 'saved', order: saved, sentKeys: s.cart.map((line) => line.key) });
    return saved;
  }, [latestRef, reloadChanged, t]);

  /** The customer record for a phone; only the newest lookup's answer is applied. */
  const lookupCustomer = useCallback(async (phone: string): Promise<Customer | null> => {
    const ticket = lookups.current.begin();
    const text = phone.trim();
    if (text.length < 6) {
      setRecord(null);
      return null;
    }
    let found: Customer | null = null;
    try {
      found = (await api.findCustomer(text)) ?? null;
    } catch {
      found = null;
    }
    if (lookups.current.isNewest(ticket)) setRecord(found);
    return found;
  }, []);

  // ----- opening

  const openingRef = useLatest({ view, toast, lookupCustomer });
  useEffect(() => {
    const { view: target, toast: show, lookupCustomer: lookup } = openingRef.current;
    let alive = true;
    (async () => {
      try {
        const data = await loadReference();
        if (alive) setReference(data);
      } catch (error) {
        if (alive) show(errorText(error), 'error');
      }
      if (target.orderId == null) return;
      try {
        const order = await api.getOrder(target.orderId);
        if (!alive) return;
        dispatch({ type: 'loaded', order });
        // The strip and the redemption need the customer's record, as after the customer dialog.
        if (order.customerPhone) void lookup(order.customerPhone);
      } catch (error) {
        if (alive) show(errorText(error), 'error');
      } finally {
        if (alive) dispatch({ type: 'opened' });
      }
    })();
    searchRef.current?.focus();
    return () => {
      alive = false;
    };
    // Opens once: the shell builds a fresh screen for every target.
  }, [openingRef]);

  useEffect(() => {
    if (reference) searchRef.current?.focus();
  }, [reference]);

  // ----- happy hours

  // Looked at again whenever the order changes: an offer's hour may have started or ended since.
  const coupons = reference?.coupons;
  const emptyBill = preview.subtotal === 0;
  useEffect(() => {
    if (!coupons) return;
    dispatch({ type: 'offerChecked', offer: currentOffer(coupons, preview.subtotal, new Date()), coupons, emptyBill });
  }, [coupons, draft, preview.subtotal, emptyBill]);

  // ----- other bills of the table

  // Read again after every load too: a merge or split keeps this order's id but changes the table's bills.
  useEffect(() => {
    const ticket = chipLoads.current.begin();
    if (table.id == null || loaded == null) return;
    api
      .tableOrders(table.id)
      .then((rows) => {
        if (chipLoads.current.isNewest(ticket)) setChips(listOf(rows));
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

  // Built at each use: the actions read the screen as it stands when they run.
  const actions = () =>
    billingActions({
      now: () => latestRef.current,
      isBusy: () => busyRef.current,
      saveCart,
      dispatch,
      runAction,
      leaveTo,
      setDialog,
      t,
      toast,
    });

  useLeaveGuard(async () => {
    if (leavingRef.current) return true;
    const s = latestRef.current;
    if (s.cart.length === 0 || !cartChanged(s.loaded, s.cart, s.preview.total, s.charges.tip)) return true;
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
  useEffect(() => {
    if (tick === seenTick.current) return;
    seenTick.current = tick;
    if (busyRef.current || leavingRef.current) return;
    const ticket = refreshes.current.begin();
    const before = latestRef.current;
    (async () => {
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
      if (outcome.kind === 'leave') {
        toast(outcome.toast);
        leaveTo({ page: 'floor' });
      } else if (outcome.kind === 'reload') {
        dispatch({ type: 'reloaded', order: outcome.order });
        toast(outcome.toast);
      }
    })();
  }, [tick, latestRef, leaveTo, t, toast]);

  // ----- cart operations

  const setLineQty = async (key: string, q: number) => {
    const line = cart.find((candidate) => candidate.key === key);
    if (!line) return;
    const step = setQtyStep(line, q);
    if (step.approval) {
      const approver = await session.approve('void_item', {
        orderId: loaded?.id ?? null,
        amount: step.approval.amount,
        detail: step.approval.detail,
      });
      if (!approver) return;
    }
    dispatch({ type: 'qtySet', key, qty: q });
  };

  const onAdd = (item: Item, variant: Variant | null, addons: Addon[], qty: number) =>
    dispatch({ type: 'added', item, variant, addons, qty, area, key: newLineKey(item.id, variant?.id ?? null) });

  const onBumpSelected = (delta: 1 | -1) => {
    if (selected) void setLineQty(selected.key, selected.qty + delta);
  };

  const onClearSelected = () => {
    if (!selected) return;
    void setLineQty(selected.key, 0);
    dispatch({ type: 'selected', key: null });
  };

  const onSpecialChanged = (itemId: number, on: boolean) => {
    setReference((data) =>
      data ? { ...data, items: data.items.map((item) => (item.id === itemId ? { ...item, isSpecial: on } : item)) } : data,
    );
  };

  const chooseType = (type: OrderType) => dispatch({ type: 'typeChosen', orderType: type, settings });

  const openBill = (order: OrderSummary) =>
    navigate({ page: 'billing', orderType: 'dine_in', tableId: table.id ?? undefined, tableName: table.name || undefined, orderId: order.id });

  // ----- keys of the screen

  const runKey = (command: BillingCommand) => {
    switch (command) {
      case 'kot':
      case 'kotPrint':
        if (features.kot) void actions().sendKotNow(command === 'kotPrint');
        return;
      case 'printBill':
        void actions().issueBill();
        return;
      case 'settle':
        void actions().settleNow();
        return;
      case 'hold':
        if (cart.length > 0) void actions().holdOrder();
        return;
      case 'customer':
        setDialog({ kind: 'customer' });
        return;
      case 'discount':
        if (canDiscount) setDialog({ kind: 'discount' });
        return;
      case 'note':
        if (selected) setDialog({ kind: 'note', key: selected.key });
        return;
      case 'charges':
        setDialog({ kind: 'charges' });
        return;
      case 'switchTable':
        setDialog({ kind: 'switch' });
        return;
      default: {
        const mode = payModes.find((candidate) => `pay-${candidate.mode}` === command)?.mode;
        if (mode && canSettle) setPayMode(mode);
      }
    }
  };

  useScreenKeys({
    rows: billingKeys,
    run: runKey,
    reserves: reservesBillingKey,
    // Focusing the box before the key's default action lets the key go on into it.
    unclaimed: (event) => {
      if (typesIntoSearch(event, document.activeElement)) searchRef.current?.focus();
    },
  });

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
          onSelectStep={(delta) => dispatch({ type: 'selectionStepped', delta })}
          onBumpSelected={onBumpSelected}
          onClearSelected={onClearSelected}
          onBack={() => navigate({ page: 'floor' })}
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
          chips={tableChips}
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
            onToggleRedeem={() => setRedeemFor(redeemOn ? null : record.id)}
          />
        ) : null}
        <CartList
          cart={cart}
          selectedKey={selected?.key ?? null}
          kotOn={features.kot}
          onSelect={(key) => dispatch({ type: 'selected', key })}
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
          <div className="pay-modes" role="radiogroup" aria-label={t('Payment mode')}>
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
              <button type="button" className="btn btn-dark span-2" disabled={busy || !unsent} onClick={() => void actions().sendKotNow(false)}>
                {t('KOT')} <kbd>F1</kbd>
              </button>
              <button type="button" className="btn btn-dark span-2" disabled={busy || !unsent} onClick={() => void actions().sendKotNow(true)}>
                {t('KOT+Print')} <kbd>F2</kbd>
              </button>
            </>
          ) : null}
          <button
            type="button"
            className={`btn btn-secondary ${features.kot ? 'span-2' : 'span-6'}`}
            title={t('Save and keep the order open')}
            disabled={busy || cart.length === 0}
            onClick={() => void actions().holdOrder()}
          >
            {features.kot ? t('Hold') : t('Save / Hold')} <kbd>F5</kbd>
          </button>
          <button
            type="button"
            className={`btn btn-secondary ${canSettle ? 'span-3' : 'span-6'}`}
            disabled={busy || cart.length === 0}
            onClick={() => void actions().issueBill()}
          >
            {t('Print Bill')} <kbd>F3</kbd>
          </button>
          {canSettle ? (
            <button
              type="button"
              className="btn btn-primary span-3"
              disabled={busy || cart.length === 0}
              onClick={() => void actions().settleNow()}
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
            dispatch({ type: 'customerSet', customer: value });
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
            dispatch({ type: 'discountSet', discount: next });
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
            dispatch({ type: 'chargesSet', charges: next });
            closeDialog();
          }}
          onClose={closeDialog}
        />
      ) : null}
      {noteLine ? (
        <ItemNoteDialog
          note={noteLine.note}
          onSave={(note) => dispatch({ type: 'noteSet', key: noteLine.key, note })}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'part' ? (
        <PartPaymentDialog
          total={redeem.toPay}
          onSettle={(payments) => actions().settleParts(payments)}
          // A settlement may already have opened the WhatsApp dialog in its place.
          onClose={() => setDialog((open) => (open?.kind === 'part' ? null : open))}
        />
      ) : null}
      {dialog?.kind === 'nc' ? (
        <ReasonDialog
          title={t('Complimentary (NC) bill')}
          label={t('Reason')}
          placeholder={t("e.g. Owner's guest, staff meal")}
          confirmText={t('Save as NC')}
          onConfirm={(reason) => actions().confirmNc(reason)}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'cancel' ? (
        <ReasonDialog
          title={t('Cancel order')}
          label={t('Reason')}
          placeholder={t('e.g. Customer left')}
          confirmText={t('Cancel order')}
          onConfirm={(reason) => actions().confirmCancel(reason)}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'move' ? (
        <MoveTableDialog currentTableId={table.id} onMove={(target) => void actions().moveTo(target)} onClose={closeDialog} />
      ) : null}
      {dialog?.kind === 'merge' && loaded ? (
        <MergeDialog currentOrderId={loaded.id} onMerge={(other) => void actions().mergeFrom(other)} onClose={closeDialog} />
      ) : null}
      {dialog?.kind === 'split' ? (
        <SplitDialog lines={cart} onCreate={(chosen) => void actions().createSplit(chosen)} onClose={closeDialog} />
      ) : null}
      {dialog?.kind === 'whatsapp' ? (
        <SendBillDialog
          order={dialog.order}
          phone={dialog.phone}
          onDone={() => {
            closeDialog();
            leaveTo({ page: 'floor' });
          }}
        />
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

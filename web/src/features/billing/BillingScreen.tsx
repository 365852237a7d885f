// The billing screen: one order (a table, a pick-up or a delivery) with the
// menu on the left and the cart, the bill and the actions on the right. The
// order lives in the program; the cart is this screen's unsaved copy, and
// every action saves it first.
import { useCallback, useEffect, useMemo, useReducer, useRef } from 'react';
import { useScreenKeys } from '../../shared/keymap';
import { useEventHub } from '../../shared/eventHub';
import { useT } from '../../shared/i18n/language';
import { useNavigation, type View } from '../../shared/navigation';
import { useUnprinted } from '../../shared/print/UnprintedProvider';
import { useSession } from '../../shared/session';
import { useFeatures, useSettings } from '../../shared/settings';
import { useToast } from '../../shared/ui/toast';
import { paymentsText } from '../../shared/orders';
import { useLatest } from '../../shared/useLatest';
import { billingActions, type OpenDialog, type Snapshot } from './actions';
import { BillingDialogs } from './BillingDialogs';
import { CartList } from './CartPanel';
import { CustomerStrip } from './CustomerStrip';
import { newDraft, takesChanges } from './draft';
import { billingKeys, payModes, reservesBillingKey, typesIntoSearch, type BillingCommand } from './keys';
import { loyaltyValues, redemption } from './loyalty';
import { MenuPanel } from './MenuPanel';
import { areaPrice, hasUnsentLines, newLineKey, paidWith, previewBill, selectedLine, setQtyStep } from './model';
import { OrderHeader } from './OrderHeader';
import { initialScreen, screenReducer, type ScreenEvent } from './screen';
import { Totals } from './Totals';
import { useBillingOrder } from './useBillingOrder';
import type { Addon, Item, OrderSummary, OrderType, Variant } from '../../shared/records';
import './billing.css';

export function BillingScreen({ view }: { view: View }) {
  const t = useT();
  const toast = useToast();
  const unprinted = useUnprinted();
  const session = useSession();
  const { settings } = useSettings();
  const features = useFeatures();
  const { printers } = useEventHub();
  const { navigate } = useNavigation();
  const searchRef = useRef<HTMLInputElement>(null);

  const [state, dispatch] = useReducer(screenReducer, null, () =>
    initialScreen(newDraft(view, settings, session.user?.role === 'captain' ? session.user.id : null)),
  );
  // Every event carries its moment: the happy-hour rule reads the clock through it.
  const send = useCallback((event: ScreenEvent) => dispatch({ event, now: new Date() }), []);
  const setDialog = useCallback((dialog: OpenDialog) => send({ type: 'dialogOpened', dialog }), [send]);
  const { draft, reference, record, payMode, redeemFor, chips } = state;
  const { loaded, orderType, table, cart, customer, discount, charges } = draft;
  // A settled, cancelled or merged bill, however it was opened (or settled here), shows as it stands:
  // nothing on it can be changed, and its buttons wait as while an action runs, until the screen leaves.
  const closed = !takesChanges(draft);
  const busy = state.busy || closed;
  // A closed bill shows how it was paid, not the mode this screen would pay it with.
  const paid = closed && loaded ? paidWith(loaded) : null;
  const shownPayMode = paid ? paid.mode : payMode;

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

  // ----- the order and the program

  const { saveCart, lookupCustomer, leaveTo, runAction, isBusy } = useBillingOrder({
    view,
    send,
    latestRef,
    tableId: table.id,
    loaded,
  });

  // Keys typed while the menu loads go into the search box.
  useEffect(() => {
    searchRef.current?.focus();
  }, []);

  useEffect(() => {
    if (reference) searchRef.current?.focus();
  }, [reference]);

  // Built at each use: the actions read the screen as it stands when they run.
  const actions = () =>
    billingActions({
      now: () => latestRef.current,
      isBusy,
      saveCart,
      dispatch: send,
      runAction,
      leaveTo,
      setDialog,
      unprinted,
      t,
      toast,
    });

  // ----- cart operations

  const setLineQty = async (key: string, q: number) => {
    const line = cart.find((candidate) => candidate.key === key);
    // Asked before any approval: a closed bill's quantities are not to be changed, nor approved.
    if (!line || closed) return;
    const step = setQtyStep(line, q);
    if (step.approval) {
      const approver = await session.approve('void_item', {
        orderId: loaded?.id ?? null,
        amount: step.approval.amount,
        detail: step.approval.detail,
      });
      if (!approver) return;
    }
    send({ type: 'qtySet', key, qty: q });
  };

  const onAdd = (item: Item, variant: Variant | null, addons: Addon[], qty: number) =>
    send({ type: 'added', item, variant, addons, qty, area, key: newLineKey(item.id, variant?.id ?? null) });

  const onBumpSelected = (delta: 1 | -1) => {
    if (selected) void setLineQty(selected.key, selected.qty + delta);
  };

  const onClearSelected = () => {
    if (!selected) return;
    void setLineQty(selected.key, 0);
    send({ type: 'selected', key: null });
  };

  const onSpecialChanged = (itemId: number, on: boolean) => send({ type: 'specialChanged', itemId, on });

  const chooseType = (type: OrderType) => send({ type: 'typeChosen', orderType: type, settings });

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
        if (mode && canSettle) send({ type: 'payModeChosen', mode });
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

  return (
    <div className="bill">
      {reference ? (
        <MenuPanel
          items={reference.items}
          categories={reference.categories}
          groups={reference.groups}
          cart={cart}
          locked={closed}
          priceOf={priceOf}
          markupChip={markupChip}
          searchRef={searchRef}
          onAdd={onAdd}
          onSetQty={(key, qty) => void setLineQty(key, qty)}
          onSelectStep={(delta) => send({ type: 'selectionStepped', delta })}
          onBumpSelected={onBumpSelected}
          onClearSelected={onClearSelected}
          onBack={() => navigate({ page: 'floor' })}
          onSpecialChanged={onSpecialChanged}
        />
      ) : (
        <div className="bill-nomenu" />
      )}
      <aside className="bill-cart-panel">
        <OrderHeader
          orderType={orderType}
          hasTable={table.id != null}
          tableName={table.name}
          loaded={loaded}
          closed={closed}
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
            canRedeem={redeem.possible && canSettle && !closed}
            redeemOn={redeemOn}
            pointValue={loyalty.pointValue}
            onToggleRedeem={() => send({ type: 'redeemToggled' })}
          />
        ) : null}
        <CartList
          cart={cart}
          selectedKey={selected?.key ?? null}
          kotOn={features.kot}
          locked={closed}
          onSelect={(key) => send({ type: 'selected', key })}
          onSetQty={(key, qty) => void setLineQty(key, qty)}
          onNote={(key) => setDialog({ kind: 'note', key })}
        />
        <Totals
          preview={preview}
          discount={discount}
          couponDropped={draft.couponDropped}
          charges={charges}
          orderType={orderType}
          gstOn={features.gst}
          redemption={redeem}
          canDiscount={canDiscount}
          locked={closed}
          onDiscount={() => setDialog({ kind: 'discount' })}
          onCharges={() => setDialog({ kind: 'charges' })}
        />
        {canSettle ? (
          <>
            <div className="bill-pay-modes" role="radiogroup" aria-label={t('Payment mode')}>
              {payModes.map(({ mode, label, key }) => (
                <label key={mode} className={shownPayMode === mode ? 'bill-pay-mode bill-pay-mode-on' : 'bill-pay-mode'} title={key}>
                  <input
                    type="radio"
                    name="pay-mode"
                    checked={shownPayMode === mode}
                    disabled={closed}
                    onChange={() => send({ type: 'payModeChosen', mode })}
                  />
                  {t(label)}
                </label>
              ))}
              {orderType === 'dine_in' ? (
                <button type="button" className="bill-pay-tip" disabled={closed} onClick={() => setDialog({ kind: 'charges' })}>
                  {t('+ Tip')}
                </button>
              ) : null}
            </div>
            {paid && paid.payments.length > 0 ? (
              <p className="bill-paid-by">
                {t('Paid by')}: {paymentsText(paid.payments, t)}
              </p>
            ) : null}
          </>
        ) : null}
        <div className="bill-cart-actions">
          {features.kot ? (
            <>
              <button type="button" className="btn btn-dark bill-span-2" disabled={busy || !unsent} onClick={() => void actions().sendKotNow(false)}>
                {t('KOT')} <kbd>F1</kbd>
              </button>
              <button type="button" className="btn btn-dark bill-span-2" disabled={busy || !unsent} onClick={() => void actions().sendKotNow(true)}>
                {t('KOT+Print')} <kbd>F2</kbd>
              </button>
            </>
          ) : null}
          <button
            type="button"
            className={`btn btn-secondary ${features.kot ? 'bill-span-2' : 'bill-span-6'}`}
            title={t('Save and keep the order open')}
            disabled={busy || cart.length === 0}
            onClick={() => void actions().holdOrder()}
          >
            {features.kot ? t('Hold') : t('Save / Hold')} <kbd>F5</kbd>
          </button>
          <button
            type="button"
            className={`btn btn-secondary ${canSettle ? 'bill-span-3' : 'bill-span-6'}`}
            disabled={busy || cart.length === 0}
            onClick={() => void actions().issueBill()}
          >
            {t('Print Bill')} <kbd>F3</kbd>
          </button>
          {canSettle ? (
            <button
              type="button"
              className="btn btn-primary bill-span-3"
              disabled={busy || cart.length === 0}
              onClick={() => void actions().settleNow()}
            >
              {t('Save & Settle')} <kbd>F4</kbd>
            </button>
          ) : null}
        </div>
      </aside>

      <BillingDialogs
        state={state}
        preview={preview}
        redeem={redeem}
        captainOn={features.captain}
        send={send}
        actions={actions}
        lookupCustomer={lookupCustomer}
        leaveTo={leaveTo}
        navigate={navigate}
      />
    </div>
  );
}

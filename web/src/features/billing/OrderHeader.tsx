// The top of the cart panel: order type, which order this is, its tools and
// the other bills of the same table.
import { ArrowRightLeft, Ban, Merge, Repeat, Split, User } from 'lucide-react';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { orderStatusLabels, orderTypeLabel, orderTypes } from '../../shared/orders';
import type { Order, OrderSummary, OrderType } from '../../shared/records';

export interface OrderHeaderProps {
  orderType: OrderType;
  hasTable: boolean;
  tableName: string;
  loaded: Order | null;
  /** The bill takes no changes: it was settled, cancelled or merged. */
  closed: boolean;
  captainName: string | null;
  captainOn: boolean;
  canMerge: boolean;
  canSplit: boolean;
  canCancel: boolean;
  busy: boolean;
  chips: OrderSummary[];
  onType: (type: OrderType) => void;
  onCustomer: () => void;
  onMove: () => void;
  onMerge: () => void;
  onSplit: () => void;
  onCancel: () => void;
  onSwitch: () => void;
  onChip: (order: OrderSummary) => void;
}

export function OrderHeader(props: OrderHeaderProps) {
  const t = useT();
  const { orderType, loaded, closed, busy } = props;
  const name = orderType === 'dine_in' && props.tableName ? t('Table {name}', { name: props.tableName }) : t(orderTypeLabel(orderType));
  const bill = loaded?.billNo ? t('Bill {no}', { no: loaded.billNo }) : null;
  const captain = props.captainOn && props.captainName ? props.captainName : null;
  // Said as the orders list says it, so that a bill settled elsewhere reads as settled wherever it is opened.
  const closedAs = closed && loaded ? loaded.status : null;
  const status = closedAs ? t(orderStatusLabels[closedAs]) : null;
  return (
    <>
      {/* Switch sits beside the order types, leaving the order's own row the room for its name and bill. */}
      <div className="bill-order-bar">
        <div className="bill-order-types" role="radiogroup" aria-label={t('Order type')}>
          {orderTypes.map((type) => (
            <button
              key={type}
              type="button"
              role="radio"
              aria-checked={orderType === type}
              className={orderType === type ? 'bill-order-type bill-order-type-on' : 'bill-order-type'}
              disabled={closed || (type === 'dine_in' && !props.hasTable)}
              onClick={() => props.onType(type)}
            >
              {t(orderTypeLabel(type))}
            </button>
          ))}
        </div>
        <button
          type="button"
          className="btn btn-secondary bill-order-switch"
          title={`${t('Switch to another table (this cart is saved)')} (F10)`}
          onClick={props.onSwitch}
        >
          <Repeat size={16} />
          {t('Switch')}
        </button>
      </div>
      {/* One row high whatever it names: a printed bill's number must not push the cart's lines down. */}
      <div className="bill-order-head">
        <div
          className="bill-order-title"
          title={[name, loaded ? `#${loaded.id}` : '', status ?? '', bill ?? '', captain ?? ''].filter(Boolean).join(' · ')}
        >
          <div className="bill-order-title-line">
            <span className="bill-order-name">{name}</span>
            {loaded ? <span className="bill-order-id">#{loaded.id}</span> : null}
            {closedAs ? <span className={`bill-order-status bill-order-status-${closedAs}`}>{status}</span> : null}
          </div>
          {bill || captain ? (
            <div className="bill-order-title-line">
              {bill ? <span className="bill-order-bill">{bill}</span> : null}
              {captain ? (
                <span className="bill-order-captain" title={t('Captain')}>
                  {captain}
                </span>
              ) : null}
            </div>
          ) : null}
        </div>
        <div className="bill-order-tools">
          <button
            type="button"
            className="bill-icon-btn"
            title={`${props.captainOn ? t('Customer & captain') : t('Customer')} (F6)`}
            aria-label={props.captainOn ? t('Customer & captain') : t('Customer')}
            disabled={closed}
            onClick={props.onCustomer}
          >
            <User size={18} />
          </button>
          {loaded && orderType === 'dine_in' ? (
            <button type="button" className="bill-icon-btn" title={t('Move table')} aria-label={t('Move table')} disabled={busy} onClick={props.onMove}>
              <ArrowRightLeft size={18} />
            </button>
          ) : null}
          {loaded && props.canMerge ? (
            <button
              type="button"
              className="bill-icon-btn"
              title={t('Merge another table/bill into this one')}
              aria-label={t('Merge another table/bill into this one')}
              disabled={busy}
              onClick={props.onMerge}
            >
              <Merge size={18} />
            </button>
          ) : null}
          {loaded && props.canSplit ? (
            <button type="button" className="bill-icon-btn" title={t('Split bill')} aria-label={t('Split bill')} disabled={busy} onClick={props.onSplit}>
              <Split size={18} />
            </button>
          ) : null}
          {loaded && props.canCancel ? (
            <button
              type="button"
              className="bill-icon-btn bill-icon-btn-danger"
              title={t('Cancel order')}
              aria-label={t('Cancel order')}
              disabled={busy}
              onClick={props.onCancel}
            >
              <Ban size={18} />
            </button>
          ) : null}
        </div>
      </div>
      {props.chips.length > 1 ? (
        <div className="bill-chips">
          {props.chips.map((chip, i) => {
            const current = chip.id === loaded?.id;
            return (
              <button
                key={chip.id}
                type="button"
                className={current ? 'bill-chip bill-chip-on' : 'bill-chip'}
                aria-pressed={current}
                onClick={current ? undefined : () => props.onChip(chip)}
              >
                {t('Bill {n} · {total}', { n: i + 1, total: formatMoney(chip.total) })}
              </button>
            );
          })}
        </div>
      ) : null}
    </>
  );
}

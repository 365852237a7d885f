// The bill as the program will work it out, line by line under the cart.
import { Star } from 'lucide-react';
import type { ReactNode } from 'react';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import type { Redemption } from './loyalty';
import type { BillPreview } from './model';
import type { DroppedCoupon } from './offers';
import type { Charges, Discount } from './types';
import type { OrderType } from '../../shared/records';

export interface TotalsProps {
  preview: BillPreview;
  discount: Discount;
  /** The coupon taken off because the bill fell below its minimum, or null. */
  couponDropped: DroppedCoupon | null;
  charges: Charges;
  orderType: OrderType;
  gstOn: boolean;
  redemption: Redemption;
  canDiscount: boolean;
  /** The bill takes no changes: no discount, charge or tip is set on it. */
  locked: boolean;
  onDiscount: () => void;
  onCharges: () => void;
}

export function Totals({
  preview,
  discount,
  couponDropped,
  charges,
  orderType,
  gstOn,
  redemption,
  canDiscount,
  locked,
  onDiscount,
  onCharges,
}: TotalsProps) {
  const t = useT();
  const row = (label: ReactNode, amount: string, className = 'bill-totals-row') => (
    <div className={className}>
      <span>{label}</span>
      <span className="bill-totals-amount">{amount}</span>
    </div>
  );
  return (
    <div className="bill-totals">
      {row(t('Sub Total ({n} {n|item|items})', { n: preview.itemCount }), formatMoney(preview.subtotal))}
      {row(
        <button type="button" className="bill-totals-link" disabled={!canDiscount || locked} onClick={onDiscount}>
          {discount.code ? t('Offer {code}', { code: discount.code }) : t('Discount')}
          <kbd>F7</kbd>
          {discount.type === 'percent' && discount.value > 0 ? <span>({discount.value}%)</span> : null}
        </button>,
        preview.discountAmount > 0 ? `-${formatMoney(preview.discountAmount)}` : formatMoney(0),
      )}
      {couponDropped ? (
        <p className="bill-totals-note" role="status">
          {couponDropped.minBill === null
            ? t('Coupon {code} taken off: the bill is below its minimum', { code: couponDropped.code })
            : t('Coupon {code} taken off: it needs a bill of {amount}+', {
                code: couponDropped.code,
                amount: formatMoney(couponDropped.minBill),
              })}
        </p>
      ) : null}
      {preview.serviceCharge > 0 ? row(t('Service Charge ({n}%)', { n: preview.servicePercent }), formatMoney(preview.serviceCharge)) : null}
      {gstOn ? row(t('GST (CGST + SGST)'), formatMoney(preview.taxAmount)) : null}
      {orderType !== 'dine_in' || charges.tip > 0
        ? row(
            <button type="button" className="bill-totals-link" disabled={locked} onClick={onCharges}>
              {t('Charges & tip')}
              <kbd>F9</kbd>
            </button>,
            formatMoney(preview.packingCharge + preview.deliveryCharge),
          )
        : null}
      {preview.roundOff !== 0 ? row(t('Round Off'), formatMoney(preview.roundOff)) : null}
      <div className="bill-totals-total">
        <span>
          {t('Total')}
          {charges.tip > 0 ? <span className="bill-totals-tip">{t('+ tip {amount}', { amount: formatMoney(charges.tip) })}</span> : null}
        </span>
        <span className="bill-totals-amount">{formatMoney(preview.total)}</span>
      </div>
      {redemption.points > 0 ? (
        <>
          {row(
            <>
              <Star size={14} className="bill-totals-star" aria-hidden />
              {t('Paid with {n} {n|point|points}', { n: redemption.points })}
            </>,
            `-${formatMoney(redemption.amount)}`,
            'bill-totals-row bill-totals-points',
          )}
          {row(t('To pay'), formatMoney(redemption.toPay), 'bill-totals-row bill-totals-topay')}
        </>
      ) : null}
    </div>
  );
}

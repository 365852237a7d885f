import { useEffect, useRef, useState } from 'react';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { Button, Field, TextInput, useProblem } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { couponValid } from '../../shared/offers';
import { applyCode, checkManualDiscount, couponKind, couponValue, isAutoOffer } from './offers';
import type { Coupon, Discount } from './types';
import './dialogs.css';

const percentPicks = [5, 10, 15, 20];
const flatPicks = [20, 50, 100];

/** "10%" or "₹50": how a discount reads on a chip and on a quick button. */
export function discountText(type: Discount['type'], value: number): string {
  return type === 'percent' ? `${value}%` : `₹${value}`;
}

/**
 * Manual discount, or a coupon code. A manual discount above 0 goes to the
 * screen's `applyManual`, which asks the `discount` approval and saves it with
 * the order; a refusal, or a save that failed, keeps the dialog open as typed.
 * A coupon, a removal or a discount of 0 goes to `onApply`.
 */
export function DiscountDialog({
  discount,
  subtotal,
  coupons,
  applyManual,
  onApply,
  onClose,
}: {
  discount: Discount;
  subtotal: number;
  coupons: Coupon[];
  applyManual: (discount: Discount) => Promise<boolean>;
  onApply: (discount: Discount) => void;
  onClose: () => void;
}) {
  const t = useT();
  const [code, setCode] = useState('');
  const [message, setMessage] = useState('');
  const [type, setType] = useState<Discount['type']>(discount.type === 'flat' ? 'flat' : 'percent');
  const [text, setText] = useState(discount.value !== 0 && !discount.code ? String(discount.value) : '');
  const [busy, setBusy] = useState(false);
  const valueBox = useRef<HTMLDivElement>(null);
  const focusValue = () => valueBox.current?.querySelector('input')?.focus();

  useEffect(() => {
    // The value field comes after the coupon field but is what the cashier usually types.
    const frame = requestAnimationFrame(focusValue);
    return () => cancelAnimationFrame(frame);
  }, []);

  const typed = coupons.filter((coupon) => !isAutoOffer(coupon));
  const now = new Date();
  const chips = typed.filter((coupon) => couponValid(coupon, subtotal, now));
  const checked = checkManualDiscount(type, text, subtotal);
  const value = 'value' in checked ? checked.value : null;
  const { note, action } = useProblem(
    'problem' in checked ? t(checked.problem, { amount: formatMoney(checked.amount ?? 0) }) : null,
    'dialog-problem',
  );

  const finish = (next: Discount) => {
    onApply(next);
    onClose();
  };

  const tryCode = (entered: string) => {
    const answer = applyCode(coupons, entered, subtotal, new Date());
    if ('ok' in answer) finish(answer.ok);
    else setMessage(t(answer.error, { amount: formatMoney(answer.amount ?? 0) }));
  };

  const applyTyped = async () => {
    if (value === null || busy) return;
    if (value === 0) {
      finish({ type, value, code: '' });
      return;
    }
    setBusy(true);
    let applied = false;
    try {
      applied = await applyManual({ type, value, code: '' });
    } finally {
      setBusy(false);
    }
    if (applied) onClose();
  };

  const pick = (next: string) => {
    setText(next);
    focusValue();
  };

  return (
    <Dialog
      title={t('Discount / offer')}
      onClose={onClose}
      width="medium"
      footer={
        <>
          <Button variant="ghost" className="bill-dlg-foot-left" disabled={busy} onClick={() => finish({ type, value: 0, code: '' })}>
            {t('Remove')}
          </Button>
          {note}
          <Button variant="primary" {...action({ disabled: busy })} onClick={() => void applyTyped()}>
            {t('Apply discount')}
          </Button>
        </>
      }
    >
      <div className="bill-dlg-stack">
        {typed.length > 0 ? (
          <div className="bill-dlg-stack">
            <Field label={t('Coupon code')}>
              <div className="bill-dlg-row">
                <TextInput
                  className="bill-dlg-grow"
                  autoComplete="off"
                  value={code}
                  placeholder={t('e.g. {code}', { code: 'WELCOME10' })}
                  onChange={(event) => {
                    setCode(event.target.value.toUpperCase());
                    setMessage('');
                  }}
                  onKeyDown={(event) => {
                    if (event.key !== 'Enter') return;
                    // Enter here applies the code, even a blank one: the dialog's own Enter would
                    // apply the empty value field and take the current discount off the bill.
                    event.preventDefault();
                    tryCode(code);
                  }}
                />
                <Button disabled={!code.trim() || busy} onClick={() => tryCode(code)}>
                  {t('Apply')}
                </Button>
              </div>
            </Field>
            {message ? (
              <p className="bill-dlg-message" role="alert">
                {message}
              </p>
            ) : null}
            {chips.length > 0 ? (
              <div className="bill-dlg-row">
                {chips.map((coupon) => (
                  <button key={coupon.id} type="button" className="bill-dlg-chip bill-dlg-chip-offer" disabled={busy} onClick={() => tryCode(coupon.code)}>
                    {`${coupon.code} · ${discountText(couponKind(coupon), couponValue(coupon))}`}
                  </button>
                ))}
              </div>
            ) : null}
          </div>
        ) : null}
        <div className="bill-dlg-row">
          <div className="bill-dlg-segment" role="group">
            {(['percent', 'flat'] as const).map((kind) => (
              <button
                key={kind}
                type="button"
                aria-pressed={type === kind}
                onClick={() => {
                  setType(kind);
                  focusValue();
                }}
              >
                {kind === 'percent' ? t('Percent (%)') : t('Flat (₹)')}
              </button>
            ))}
          </div>
        </div>
        <div ref={valueBox}>
          <TextInput
            type="number"
            min={0}
            step="any"
            aria-label={t('Discount')}
            value={text}
            placeholder={t('e.g. {code}', { code: type === 'percent' ? 10 : 50 })}
            onChange={(event) => setText(event.target.value)}
          />
        </div>
        <div className="bill-dlg-row">
          {(type === 'percent' ? percentPicks : flatPicks).map((pickValue) => (
            <button key={pickValue} type="button" className="bill-dlg-chip" onClick={() => pick(String(pickValue))}>
              {discountText(type, pickValue)}
            </button>
          ))}
        </div>
      </div>
    </Dialog>
  );
}

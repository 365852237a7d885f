import { Star } from 'lucide-react';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { Button } from '../../shared/ui/controls';
import type { Customer } from '../../shared/records';
import './dialogs.css';

/** Who the bill is for, shown under the order header while the phone names a known customer. */
export function CustomerStrip({
  record,
  phone,
  loyaltyOn,
  canRedeem,
  redeemOn,
  pointValue,
  onToggleRedeem,
}: {
  record: Customer;
  phone: string;
  loyaltyOn: boolean;
  canRedeem: boolean;
  redeemOn: boolean;
  pointValue: number;
  onToggleRedeem: () => void;
}) {
  const t = useT();
  return (
    <div className="bill-dlg-strip">
      <span className="bill-dlg-strip-name">{record.name || phone}</span>
      <span className="bill-dlg-strip-muted">
        {t('{n} {n|visit|visits}', { n: record.visits })} · {formatMoney(record.spent)}
      </span>
      {loyaltyOn ? (
        <span className="bill-dlg-strip-points">
          <Star size={13} aria-hidden />
          {t('{n} {n|pt|pts}', { n: record.points })}
        </span>
      ) : null}
      {record.due > 0 ? <span className="bill-dlg-accent">{t('Due {amount}', { amount: formatMoney(record.due) })}</span> : null}
      {canRedeem ? (
        <Button
          variant={redeemOn ? 'success' : 'secondary'}
          aria-pressed={redeemOn}
          title={t('Pay part of this bill with points (1 point = {amount})', { amount: formatMoney(pointValue) })}
          onClick={onToggleRedeem}
        >
          {redeemOn ? t('Redeeming ✓') : t('Redeem')}
        </Button>
      ) : null}
    </div>
  );
}

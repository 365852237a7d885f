import { Minus, Plus } from 'lucide-react';
import { useState } from 'react';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { addonText, lineLabel } from '../../shared/orders';
import { Button, DialogButtons } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { splitAllowed, splitAmount, type Chosen } from './split';
import type { CartLine } from './types';
import './dialogs.css';

/** Chooses the units that go on a new bill of the same table. The caller splits and closes the dialog. */
export function SplitDialog({
  lines,
  onCreate,
  onClose,
}: {
  lines: CartLine[];
  onCreate: (chosen: Chosen[]) => void;
  onClose: () => void;
}) {
  const t = useT();
  const [counts, setCounts] = useState<Record<string, number>>({});

  const set = (line: CartLine, qty: number) =>
    setCounts((current) => ({ ...current, [line.key]: Math.max(0, Math.min(line.qty, qty)) }));
  const chosen: Chosen[] = lines.flatMap((line) => (counts[line.key] ? [{ key: line.key, qty: counts[line.key] }] : []));

  return (
    <Dialog
      title={t('Split bill')}
      onClose={onClose}
      width="medium"
      footer={
        <DialogButtons
          onCancel={onClose}
          problem={
            splitAllowed(chosen, lines)
              ? null
              : chosen.length === 0
                ? t('Choose at least one item for the new bill.')
                : t('Leave at least one item on this bill.')
          }
          onClick={() => onCreate(chosen)}
        >
          {t('Create new bill ({amount})', { amount: formatMoney(splitAmount(chosen, lines)) })}
        </DialogButtons>
      }
    >
      <div className="bill-dlg-stack">
        <p className="bill-dlg-hint">{t('Choose what goes on the new bill. Both bills stay on this table and are settled separately.')}</p>
        <div className="bill-dlg-list">
          {lines.map((line) => {
            const count = counts[line.key] ?? 0;
            return (
              <div key={line.key} className="bill-dlg-list-row">
                <span>
                  <span className="bill-dlg-list-main">{lineLabel(line)}</span> × {line.qty}
                  {line.addons.length > 0 || line.note ? (
                    <span className="bill-dlg-list-sub">
                      <br />
                      {[addonText(line.addons), line.note].filter(Boolean).join(' · ')}
                    </span>
                  ) : null}
                </span>
                <span className="bill-dlg-qty">
                  <Button aria-label={t('One less {name}', { name: lineLabel(line) })} disabled={count === 0} onClick={() => set(line, count - 1)}>
                    <Minus size={14} />
                  </Button>
                  <span className="bill-dlg-qty-count">{count}</span>
                  <Button aria-label={t('One more {name}', { name: lineLabel(line) })} disabled={count >= line.qty} onClick={() => set(line, count + 1)}>
                    <Plus size={14} />
                  </Button>
                  <Button aria-label={t('All of {name}', { name: lineLabel(line) })} onClick={() => set(line, line.qty)}>
                    {t('All')}
                  </Button>
                </span>
              </div>
            );
          })}
        </div>
      </div>
    </Dialog>
  );
}

import { Delete } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useT } from '../../shared/i18n/language';
import { Dialog } from '../../shared/ui/Dialog';
import { topmostModal } from '../../shared/ui/dialogKeys';
import { Button } from '../../shared/ui/controls';
import { display, emptyCalc, isOperator, keyFromKeyboard, keypad, pressKey, type CalcKey } from './calculator';

/** A small counter calculator; it starts empty every time it opens. */
export function CalculatorDialog({ onClose }: { onClose: () => void }) {
  const t = useT();
  const [state, setState] = useState(emptyCalc);
  const body = useRef<HTMLDivElement>(null);
  const shown = display(state);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const own = body.current?.closest('[data-modal]');
      // The frame already pressed the "=" button for this Enter.
      if (!own || topmostModal(document) !== own || event.defaultPrevented) return;
      const key = keyFromKeyboard(event);
      if (!key) return;
      // Also keeps Enter from clicking whichever key button has the focus.
      event.preventDefault();
      setState((current) => pressKey(current, key));
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const label = (key: CalcKey) => {
    if (key === 'back') return <Delete size={20} />;
    if (key === '-') return '−';
    return key;
  };
  const ariaLabel = (key: CalcKey) => (key === 'back' ? t('Delete') : key === 'C' ? t('Clear') : undefined);

  return (
    <Dialog title={t('Calculator')} onClose={onClose} width="small">
      <div ref={body} className="calc">
        <div className="floor-calc-screen" aria-live="polite">
          <div className="floor-calc-upper">{shown.upper || '\u00a0'}</div>
          <div className={`floor-calc-main${shown.noResult ? ' floor-calc-main-error' : ''}`}>
            {shown.noResult ? t("Can't divide by 0") : shown.main}
          </div>
        </div>
        <div className="floor-calc-keys">
          {keypad.flat().map((key) => (
            <Button
              key={key}
              variant={key === '=' ? 'primary' : 'secondary'}
              className={isOperator(key) || key === '%' ? 'floor-calc-key floor-calc-key-op' : key === 'C' || key === 'back' ? 'floor-calc-key floor-calc-key-edit' : 'floor-calc-key'}
              aria-label={ariaLabel(key)}
              onClick={() => setState((current) => pressKey(current, key))}
            >
              {label(key)}
            </Button>
          ))}
        </div>
        <p className="floor-calc-hint">{t('Type on the keyboard too · Enter = result · Esc to close')}</p>
      </div>
    </Dialog>
  );
}

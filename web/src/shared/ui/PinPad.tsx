import { Delete } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useT } from '../i18n/language';
import { useLatest } from '../useLatest';
import { topmostModal } from './dialogKeys';

export const kPinMax = 6;
export const kPinMin = 4;

export function pinAppend(pin: string, digit: string): string {
  return pin.length >= kPinMax ? pin : pin + digit;
}

export const pinReady = (pin: string) => pin.length >= kPinMin;

/**
 * The PIN pad of the PIN screen and the approval box. It listens to the whole
 * window while shown, so no field needs the focus. `error` is the last refusal;
 * a new one clears the typed PIN (`errorSeq` changes with every refusal, so the
 * same sentence twice still clears it).
 */
export function PinPad({
  onSubmit,
  error,
  errorSeq,
  busy,
}: {
  onSubmit: (pin: string) => void;
  error: string;
  errorSeq: number;
  busy: boolean;
}) {
  const t = useT();
  const [pin, setPin] = useState('');
  const [refusalSeen, setRefusalSeen] = useState(errorSeq);
  if (refusalSeen !== errorSeq) {
    setRefusalSeen(errorSeq);
    setPin('');
  }
  const latest = useLatest({ onSubmit, pin, busy });
  const pad = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      // Another dialog above the pad (the close question) gets the keys.
      const modal = topmostModal(document);
      if (modal && !modal.contains(pad.current)) return;
      if (/^[0-9]$/.test(event.key)) {
        event.preventDefault();
        setPin((p) => pinAppend(p, event.key));
      } else if (event.key === 'Backspace') {
        event.preventDefault();
        setPin((p) => p.slice(0, -1));
      } else if (event.key === 'Enter') {
        // Handled here: the dialog around the pad must not press a button too.
        event.preventDefault();
        const now = latest.current;
        if (!now.busy && pinReady(now.pin)) now.onSubmit(now.pin);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [latest]);

  const dots = Math.max(kPinMin, pin.length);
  const press = (digit: string) => setPin((p) => pinAppend(p, digit));
  return (
    <div className="pinpad" ref={pad}>
      <div className="pin-dots" role="img" aria-label={t('PIN')} data-count={pin.length}>
        {Array.from({ length: dots }, (_, i) => (
          <span key={i} className={i < pin.length ? 'pin-dot pin-dot-on' : 'pin-dot'} />
        ))}
      </div>
      <div className="pin-error" role="alert">
        {error}
      </div>
      <div className="pin-keys">
        {['1', '2', '3', '4', '5', '6', '7', '8', '9'].map((digit) => (
          <button key={digit} type="button" tabIndex={-1} className="pin-key" disabled={busy} onClick={() => press(digit)}>
            {digit}
          </button>
        ))}
        <button
          type="button"
          tabIndex={-1}
          className="pin-key pin-key-soft"
          disabled={busy}
          aria-label={t('Delete')}
          onClick={() => setPin((p) => p.slice(0, -1))}
        >
          <Delete size={22} />
        </button>
        <button type="button" tabIndex={-1} className="pin-key" disabled={busy} onClick={() => press('0')}>
          0
        </button>
        <button
          type="button"
          tabIndex={-1}
          className="pin-key pin-key-ok"
          disabled={busy || !pinReady(pin)}
          onClick={() => onSubmit(pin)}
        >
          {t('OK')}
        </button>
      </div>
    </div>
  );
}

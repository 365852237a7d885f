import { X } from 'lucide-react';
import { useEffect, useRef, type ReactNode } from 'react';
import { useLatest } from '../useLatest';
import { handleDialogKey, initialFocus, topmostModal } from './dialogKeys';

export type DialogWidth = 'small' | 'medium' | 'large' | 'wider';

/** The modal frame of every dialog. Other code finds an open dialog by its `data-modal` mark. */
export function Dialog({
  title,
  onClose,
  children,
  footer,
  width = 'large',
}: {
  title: ReactNode;
  onClose: () => void;
  children: ReactNode;
  footer?: ReactNode;
  width?: DialogWidth;
}) {
  const box = useRef<HTMLDivElement>(null);
  const close = useLatest(onClose);

  useEffect(() => {
    const dialog = box.current;
    if (!dialog) return;
    const before = document.activeElement as HTMLElement | null;
    const onKey = (event: KeyboardEvent) => {
      if (topmostModal(document) !== dialog) return;
      handleDialogKey(dialog, event, () => close.current());
    };
    window.addEventListener('keydown', onKey);
    const frame = requestAnimationFrame(() => {
      if (dialog.contains(document.activeElement)) return;
      initialFocus(dialog)?.focus();
    });
    return () => {
      window.removeEventListener('keydown', onKey);
      cancelAnimationFrame(frame);
      if (before && before.isConnected) before.focus();
    };
  }, [close]);

  return (
    <div
      className="backdrop"
      onMouseDown={(event) => {
        if (box.current && !box.current.contains(event.target as Node)) close.current();
      }}
    >
      <div ref={box} className={`dialog dialog-${width}`} data-modal="" role="dialog" aria-modal="true">
        <div className="dialog-head">
          <h2>{title}</h2>
          <button type="button" className="dialog-close" title="Esc" aria-label="Esc" tabIndex={-1} onClick={() => close.current()}>
            <X size={18} />
          </button>
        </div>
        <div className="dialog-body">{children}</div>
        {footer ? <div className="dialog-foot">{footer}</div> : null}
      </div>
    </div>
  );
}

import { X } from 'lucide-react';
import { useEffect, useId, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useT } from '../i18n/language';
import { useLatest } from '../useLatest';
import { handleDialogKey, initialFocus, kCloseMark, topmostModal } from './dialogKeys';

export type DialogWidth = 'small' | 'medium' | 'large' | 'wider';

/**
 * The modal frame of every dialog. Other code finds an open dialog by its
 * `data-modal` mark; its title names it for assistive technology.
 */
export function Dialog({
  title,
  onClose,
  children,
  footer,
  width = 'large',
  bare = false,
  className,
  backdropClassName,
}: {
  title: ReactNode;
  onClose: () => void;
  children: ReactNode;
  footer?: ReactNode;
  width?: DialogWidth;
  /** The children draw the whole box, with no title row, body padding or footer; the title (text) still names the dialog. */
  bare?: boolean;
  /** Added to the box's classes, for a dialog drawn its own way. */
  className?: string;
  /** Added to the backdrop's classes. */
  backdropClassName?: string;
}) {
  const t = useT();
  const titleId = useId();
  const box = useRef<HTMLDivElement>(null);
  const close = useLatest(onClose);
  // Read while drawing, before a field inside with autoFocus takes the focus.
  const [before] = useState(() => document.activeElement as HTMLElement | null);

  // Listens from the moment the dialog is drawn: a key pressed as soon as it shows (Escape by a quick hand) is
  // never lost to a busy machine that has not yet run the effects after the paint.
  useLayoutEffect(() => {
    const dialog = box.current;
    if (!dialog) return;
    const onKey = (event: KeyboardEvent) => {
      if (topmostModal(document) !== dialog) return;
      handleDialogKey(dialog, event, () => close.current());
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [close]);

  useEffect(() => {
    const dialog = box.current;
    if (!dialog) return;
    const frame = requestAnimationFrame(() => {
      if (dialog.contains(document.activeElement)) return;
      initialFocus(dialog)?.focus();
    });
    return () => {
      cancelAnimationFrame(frame);
      if (before && before.isConnected) before.focus();
    };
  }, [before]);

  return (
    <div
      className={backdropClassName ? `backdrop ${backdropClassName}` : 'backdrop'}
      onMouseDown={(event) => {
        if (box.current && !box.current.contains(event.target as Node)) close.current();
      }}
    >
      <div
        ref={box}
        className={`dialog dialog-${width}${className ? ` ${className}` : ''}`}
        data-modal=""
        role="dialog"
        aria-modal="true"
        aria-labelledby={bare ? undefined : titleId}
        aria-label={bare && typeof title === 'string' ? title : undefined}
      >
        {bare ? (
          children
        ) : (
          <>
            <div className="dialog-head">
              <h2 id={titleId}>{title}</h2>
              <button
                type="button"
                className="dialog-close"
                {...{ [kCloseMark]: '' }}
                title={`${t('Close')} (Esc)`}
                aria-label={t('Close')}
                aria-keyshortcuts="Escape"
                onClick={() => close.current()}
              >
                <X size={18} />
              </button>
            </div>
            <div className="dialog-body">{children}</div>
            {footer ? <div className="dialog-foot">{footer}</div> : null}
          </>
        )}
      </div>
    </div>
  );
}

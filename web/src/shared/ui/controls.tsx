// The small building blocks every screen uses, and none other for the same purpose.
import { ChevronDown } from 'lucide-react';
import type {
  AriaAttributes,
  ButtonHTMLAttributes,
  HTMLAttributes,
  InputHTMLAttributes,
  KeyboardEvent,
  MouseEvent,
  ReactNode,
  SelectHTMLAttributes,
} from 'react';
import { cloneElement, isValidElement, useCallback, useEffect, useId, useRef, useState } from 'react';
import { useT } from '../i18n/language';

function cx(...names: Array<string | false | null | undefined>): string {
  return names.filter(Boolean).join(' ');
}

export type ButtonVariant = 'primary' | 'dark' | 'success' | 'secondary' | 'ghost';

export function Button({
  variant = 'secondary',
  className,
  type = 'button',
  ...rest
}: ButtonHTMLAttributes<HTMLButtonElement> & { variant?: ButtonVariant }) {
  return (
    <button
      type={type}
      className={cx('btn', `btn-${variant}`, className)}
      data-primary={variant === 'primary' ? '' : undefined}
      {...rest}
    />
  );
}

/**
 * The reason a press did not go ahead, shown where the person looks: each
 * `say` (a tap, a click or Enter alike) brings the element holding the reason
 * into view, however far below the fold it stands, and gives it a new element,
 * since an alert put in the page is read out. `ref` and `key` go on that
 * element.
 */
export function useReasonOnPress<E extends HTMLElement>() {
  const ref = useRef<E>(null);
  const [said, setSaid] = useState(0);
  useEffect(() => {
    if (said > 0) ref.current?.scrollIntoView?.({ block: 'nearest' });
  }, [said]);
  const say = useCallback(() => setSaid((n) => n + 1), []);
  return { ref, key: said, say };
}

/**
 * Why an action cannot go ahead, tied to it: while there is a `problem`
 * (translated), the action is held and the sentence, shown as `note` wherever
 * the caller puts it, is its description. `action` takes the action's own
 * props and answers them with the problem's. A held action stays in the Tab
 * order (`aria-disabled`, not `disabled`), so that a keyboard or screen-reader
 * user reaches it and hears why; pressing it only shows the sentence again,
 * brought into view and read out anew.
 */
export function useProblem(problem: string | null, className: string) {
  const id = useId();
  const { ref, key, say } = useReasonOnPress<HTMLParagraphElement>();
  const note =
    problem !== null ? (
      <p key={key} ref={ref} id={id} className={className} role="alert">
        {problem}
      </p>
    ) : null;
  // Caught before the action's own handler, which then never hears of the press.
  const held = {
    'aria-disabled': true,
    onClickCapture: (event: MouseEvent<HTMLButtonElement>) => {
      event.preventDefault();
      event.stopPropagation();
      say();
    },
  } as const;
  const action = <Props extends Pick<ButtonHTMLAttributes<HTMLButtonElement>, 'disabled' | 'aria-describedby'>>(own: Props): Props =>
    problem === null ? own : { ...own, ...held, 'aria-describedby': id };
  return { note, action };
}

/**
 * A dialog's usual footer: a ghost button that leaves ("Cancel" unless named),
 * then the primary action, which Enter presses; the other props go to it.
 * A `problem` (translated) says why the typed values cannot go ahead: the
 * action is held (see `useProblem`) and the sentence, shown beside it, is its
 * description; `disabled` still turns it off for the caller's own reason.
 */
export function DialogButtons({
  onCancel,
  cancelText,
  problem = null,
  ...primary
}: ButtonHTMLAttributes<HTMLButtonElement> & { onCancel: () => void; cancelText?: string; problem?: string | null }) {
  const t = useT();
  const { note, action } = useProblem(problem, 'dialog-problem');
  return (
    <>
      {note}
      <Button variant="ghost" onClick={onCancel}>
        {cancelText ?? t('Cancel')}
      </Button>
      <Button variant="primary" {...action(primary)} />
    </>
  );
}

export function TextInput({ className, width, ...rest }: InputHTMLAttributes<HTMLInputElement> & { width?: number | string }) {
  return <input className={cx('input', className)} style={width !== undefined ? { width } : undefined} {...rest} />;
}

export function Select({
  className,
  width,
  children,
  ...rest
}: SelectHTMLAttributes<HTMLSelectElement> & { width?: number | string }) {
  return (
    <span className={cx('select', className)} style={width !== undefined ? { width } : undefined}>
      <select {...rest}>{children}</select>
      <ChevronDown className="select-chevron" size={16} aria-hidden />
    </span>
  );
}

/**
 * A labelled control. A hint describes the control rather than naming it: the
 * control (one element) is named by the label alone and described by the hint.
 */
export function Field({ label, hint, children }: { label: string; hint?: string; children: ReactNode }) {
  const id = useId();
  const labelId = `${id}-label`;
  const hintId = `${id}-hint`;
  const control =
    hint && isValidElement<AriaAttributes>(children)
      ? cloneElement(children, {
          'aria-labelledby': labelId,
          'aria-describedby': [children.props['aria-describedby'], hintId].filter(Boolean).join(' '),
        })
      : children;
  return (
    <label className="field">
      <span id={labelId} className="field-label">
        {label}
      </span>
      {control}
      {hint ? (
        <span id={hintId} className="field-hint">
          {hint}
        </span>
      ) : null}
    </label>
  );
}

export function Card({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div className={cx('card', className)} {...rest} />;
}

export function PageTitle({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <div className="page-title">
      <h1>{title}</h1>
      {children ? <div className="page-tools">{children}</div> : null}
    </div>
  );
}

export interface Tab<Id extends string = string> {
  id: Id;
  label: string;
  count?: number;
}

/** The id of a tab in the tab list whose panel is `panelId`; the panel names itself by it. */
export function tabIdOf(panelId: string, tab: string): string {
  return `${panelId}-tab-${tab}`;
}

/** What a screen puts on the element that shows the chosen tab's content. */
export function tabPanelProps(panelId: string, active: string) {
  return { id: panelId, role: 'tabpanel', 'aria-labelledby': tabIdOf(panelId, active) } as const;
}

/**
 * A tab list: the chosen tab is the one stop for Tab, and the arrow keys, Home and
 * End move among the tabs and choose. A count is read as the tab's description,
 * so the tab's name is its label alone.
 */
export function TabBar<Id extends string>({
  tabs,
  active,
  onChange,
  panelId,
}: {
  tabs: Tab<Id>[];
  active: Id;
  onChange: (id: Id) => void;
  /** The id of the element that shows the chosen tab (see `tabPanelProps`). */
  panelId?: string;
}) {
  const ownId = useId();
  const idOf = (tab: Id) => tabIdOf(panelId ?? ownId, tab);
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const at = Math.max(0, tabs.findIndex((tab) => tab.id === active));
    const to =
      event.key === 'ArrowRight' ? (at + 1) % tabs.length
      : event.key === 'ArrowLeft' ? (at - 1 + tabs.length) % tabs.length
      : event.key === 'Home' ? 0
      : event.key === 'End' ? tabs.length - 1
      : -1;
    if (to < 0 || tabs.length === 0) return;
    event.preventDefault();
    onChange(tabs[to].id);
    event.currentTarget.querySelectorAll<HTMLElement>('[role="tab"]')[to]?.focus();
  };
  return (
    <div className="tabs" role="tablist" onKeyDown={onKeyDown}>
      {tabs.map((tab) => (
        <button
          key={tab.id}
          id={idOf(tab.id)}
          type="button"
          role="tab"
          aria-selected={tab.id === active}
          aria-controls={panelId && tab.id === active ? panelId : undefined}
          aria-describedby={tab.count !== undefined ? `${idOf(tab.id)}-count` : undefined}
          tabIndex={tab.id === active ? 0 : -1}
          className={cx('tab', tab.id === active && 'tab-active')}
          onClick={() => onChange(tab.id)}
        >
          {tab.label}
          {tab.count !== undefined ? (
            <span id={`${idOf(tab.id)}-count`} className="tab-count" aria-hidden="true">
              {tab.count}
            </span>
          ) : null}
        </button>
      ))}
    </div>
  );
}

export function StatCard({ label, value, sub, highlight }: { label: string; value: ReactNode; sub?: ReactNode; highlight?: boolean }) {
  return (
    <div className={cx('card', 'stat', highlight && 'stat-highlight')}>
      <div className="stat-label">{label}</div>
      <div className="stat-value">{value}</div>
      {sub ? <div className="stat-sub">{sub}</div> : null}
    </div>
  );
}

export function VegMark({ veg }: { veg: boolean }) {
  const t = useT();
  return (
    <span className={cx('vegmark', veg ? 'vegmark-veg' : 'vegmark-nonveg')} title={veg ? t('Veg') : t('Non-veg')}>
      <span />
    </span>
  );
}

export function Switch({ on, onChange, disabled, label }: { on: boolean; onChange: (on: boolean) => void; disabled?: boolean; label?: string }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      disabled={disabled}
      className={cx('switch', on && 'switch-on')}
      onClick={() => onChange(!on)}
    >
      <span className="switch-knob" />
    </button>
  );
}

/** One of a few ways, each a button a finger high: a radio group the cashier taps. */
export function Choices<Value extends string | number>({
  label,
  options,
  value,
  onChange,
}: {
  label: string;
  options: ReadonlyArray<readonly [Value, string]>;
  value: Value;
  onChange: (value: Value) => void;
}) {
  return (
    <div className="choices" role="radiogroup" aria-label={label}>
      {options.map(([option, text]) => (
        <button
          key={option}
          type="button"
          role="radio"
          aria-checked={value === option}
          className={cx('choice', value === option && 'choice-on')}
          onClick={() => onChange(option)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}

export function Empty({ text }: { text: string }) {
  return <div className="empty">{text}</div>;
}

/** Enter or Space on the focused tile itself activates it (the shell moves the focus between tiles with the arrows). */
export function tileKeys(onActivate: () => void) {
  return (event: KeyboardEvent<HTMLElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onActivate();
    }
  };
}

export function Tile({
  onActivate,
  className,
  children,
  ...rest
}: HTMLAttributes<HTMLDivElement> & { onActivate: () => void }) {
  return (
    <div
      tabIndex={0}
      data-tile=""
      role="button"
      className={cx('tile', className)}
      onClick={onActivate}
      onKeyDown={tileKeys(onActivate)}
      {...rest}
    >
      {children}
    </div>
  );
}

export interface Column {
  label: string;
  right?: boolean;
}

export interface Row {
  key: string | number;
  cells: ReactNode[];
}

export function ListTable({
  head,
  rows,
  empty,
  onRow,
}: {
  head: Array<string | Column>;
  rows: Row[];
  empty?: string;
  onRow?: (row: Row) => void;
}) {
  const t = useT();
  const columns = head.map((column) => (typeof column === 'string' ? { label: column } : column));
  return (
    <table className="list">
      <thead>
        <tr>
          {columns.map((column, i) => (
            <th key={i} className={column.right ? 'right' : undefined}>
              {column.label}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.length === 0 ? (
          <tr>
            <td colSpan={columns.length} className="list-empty">
              {empty ?? t('Nothing here yet')}
            </td>
          </tr>
        ) : (
          rows.map((row) => (
            <tr
              key={row.key}
              tabIndex={onRow ? 0 : undefined}
              data-tile={onRow ? '' : undefined}
              className={onRow ? 'list-row-click' : undefined}
              onClick={onRow ? () => onRow(row) : undefined}
              onKeyDown={onRow ? tileKeys(() => onRow(row)) : undefined}
            >
              {row.cells.map((cell, i) => (
                <td key={i} className={columns[i]?.right ? 'right' : undefined}>
                  {cell}
                </td>
              ))}
            </tr>
          ))
        )}
      </tbody>
    </table>
  );
}

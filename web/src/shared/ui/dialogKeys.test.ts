// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { handleDialogKey, initialFocus, kCloseMark, topmostModal } from './dialogKeys';

beforeAll(() => {
  // jsdom draws nothing; treat everything as drawn except hidden subtrees.
  Element.prototype.getClientRects = function (this: Element) {
    const hidden = this.closest('[hidden], [style*="display: none"]');
    return (hidden ? [] : [{}]) as unknown as DOMRectList;
  };
});

afterEach(() => {
  document.body.replaceChildren();
});

type Attrs = Record<string, string>;

/** A child of the dialog: tag, attributes, text. */
function el(tag: string, attrs: Attrs = {}, text = ''): HTMLElement {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs)) element.setAttribute(name, value);
  element.textContent = text;
  return element;
}

function dialog(...children: HTMLElement[]): HTMLElement {
  const box = el('div', { 'data-modal': '' });
  box.append(...children);
  document.body.append(box);
  return box;
}

function press(box: HTMLElement, key: string, opts: { shiftKey?: boolean; defaultPrevented?: boolean } = {}) {
  const onClose = vi.fn();
  const event = { key, shiftKey: !!opts.shiftKey, defaultPrevented: !!opts.defaultPrevented, preventDefault: vi.fn() };
  handleDialogKey(box, event, onClose);
  return { onClose, prevented: event.preventDefault.mock.calls.length > 0 };
}

const byId = (id: string) => document.getElementById(id) as HTMLElement;

describe('dialog keys', () => {
  it('Escape closes', () => {
    const box = dialog(el('button', { id: 'a' }, 'A'));
    expect(press(box, 'Escape').onClose).toHaveBeenCalledOnce();
  });

  it('Enter presses the last enabled primary button, not a disabled one', () => {
    const box = dialog(
      el('input', { id: 'i' }),
      el('button', { id: 'p1', 'data-primary': '' }),
      el('button', { id: 'p2', 'data-primary': '' }),
      el('button', { id: 'p3', 'data-primary': '', disabled: '' }),
    );
    const clicks: string[] = [];
    for (const id of ['p1', 'p2', 'p3']) byId(id).addEventListener('click', () => clicks.push(id));
    byId('i').focus();
    press(box, 'Enter');
    expect(clicks).toEqual(['p2']);
  });

  it('Enter does nothing when the only primary is disabled, on a focused button, with Shift, or when handled', () => {
    const box = dialog(el('input', { id: 'i' }), el('button', { id: 's' }), el('button', { id: 'p', 'data-primary': '' }));
    const clicked = vi.fn();
    byId('p').addEventListener('click', clicked);
    byId('s').focus();
    press(box, 'Enter');
    byId('i').focus();
    press(box, 'Enter', { shiftKey: true });
    press(box, 'Enter', { defaultPrevented: true });
    expect(clicked).not.toHaveBeenCalled();
    byId('p').setAttribute('disabled', '');
    press(box, 'Enter');
    expect(clicked).not.toHaveBeenCalled();
  });

  it('arrows walk the buttons and stop at the ends, skipping hidden and disabled ones', () => {
    const box = dialog(
      el('button', { id: 'a' }),
      el('button', { id: 'h', hidden: '' }),
      el('button', { id: 'd', disabled: '' }),
      el('button', { id: 'b' }),
    );
    byId('a').focus();
    press(box, 'ArrowUp');
    expect(document.activeElement?.id).toBe('a');
    press(box, 'ArrowDown');
    expect(document.activeElement?.id).toBe('b');
    press(box, 'ArrowDown');
    expect(document.activeElement?.id).toBe('b');
  });

  it('Tab wraps inside the dialog and pulls the focus in from outside', () => {
    const outside = document.createElement('button');
    document.body.append(outside);
    const box = dialog(el('button', { id: 'x', tabindex: '-1' }), el('input', { id: 'first' }), el('button', { id: 'last' }));
    byId('last').focus();
    expect(press(box, 'Tab').prevented).toBe(true);
    expect(document.activeElement?.id).toBe('first');
    press(box, 'Tab', { shiftKey: true });
    expect(document.activeElement?.id).toBe('last');
    outside.focus();
    press(box, 'Tab', { shiftKey: true });
    expect(document.activeElement?.id).toBe('first');
    // In the middle the browser moves the focus itself.
    byId('first').focus();
    expect(press(box, 'Tab').prevented).toBe(false);
  });

  it('opening focuses the first field, else the primary, else the first focusable but the close button', () => {
    expect(initialFocus(dialog(el('button'), el('input', { type: 'hidden' }), el('select', { id: 's' })))?.id).toBe('s');
    expect(initialFocus(dialog(el('button', { id: 'c' }), el('button', { id: 'p', 'data-primary': '' })))?.id).toBe('p');
    expect(initialFocus(dialog(el('button', { tabindex: '-1' }), el('button', { id: 'c' })))?.id).toBe('c');
    expect(initialFocus(dialog(el('button', { id: 'x', [kCloseMark]: '' }), el('button', { id: 'c' })))?.id).toBe('c');
    expect(initialFocus(dialog(el('button', { id: 'x', [kCloseMark]: '' }), el('p')))?.id).toBe('x');
  });

  it('only the last dialog in the document is the topmost', () => {
    dialog().id = 'lower';
    dialog().id = 'upper';
    expect(topmostModal(document)?.id).toBe('upper');
  });
});

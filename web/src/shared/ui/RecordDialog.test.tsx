// @vitest-environment jsdom
import { getByRole } from '@testing-library/dom';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { domRoot, settle, stubCommands, typeInto } from '../testing';
import { button, click, field, isOff } from '../testQueries';
import { Field, TextInput } from './controls';
import { RecordDialog } from './RecordDialog';

const dom = domRoot();

/** A dialog over one name: blank cannot be stored; `store` and `reload` stand for the program and the list. */
function NameDialog({ store, reload, onClose }: { store: (name: string) => Promise<void>; reload: () => Promise<void>; onClose: () => void }) {
  const [name, setName] = useState('');
  return (
    <RecordDialog
      title="Vendor"
      check={name.trim() ? { row: name.trim() } : { problem: 'A vendor needs a name.' }}
      save={{ run: store, done: 'Saved' }}
      onDone={reload}
      onClose={onClose}
    >
      <Field label="Name">
        <TextInput value={name} onChange={(e) => setName(e.target.value)} />
      </Field>
    </RecordDialog>
  );
}

function deferred() {
  let resolve = () => {};
  const promise = new Promise<void>((done) => (resolve = done));
  return { promise, resolve };
}

async function open(store: (name: string) => Promise<void>, reload: () => Promise<void> = async () => {}) {
  stubCommands(() => null);
  const onClose = vi.fn();
  await dom.render(<NameDialog store={store} reload={reload} onClose={onClose} />);
  await settle();
  return onClose;
}

const save = () => button('Save');
const alert = () => document.querySelector<HTMLElement>('[role="alert"]');

describe('record dialog', () => {
  it.each([
    ['blank: Save is off and says why', '', true, 'A vendor needs a name.'],
    ['only spaces: still off', '   ', true, 'A vendor needs a name.'],
    ['a name: Save is on and nothing is said', 'Sai Dairy', false, null],
  ])('%s', async (_, typed, off, problem) => {
    const store = vi.fn(async () => {});
    await open(store);
    if (typed) await typeInto(field('Name'), typed);
    // Held with a reason, Save stays in the Tab order.
    expect([isOff(save()), save().disabled]).toEqual([off, false]);
    expect(alert()?.textContent ?? null).toBe(problem);
    if (problem !== null) {
      // The reason is Save's description, so a screen reader gives it with the button.
      expect(getByRole(document.body, 'button', { name: 'Save', description: problem })).toBe(save());
      // A press stores nothing and puts the reason in the page anew, to be read out again.
      const shown = alert();
      await click(save());
      expect([store.mock.calls.length, alert()?.textContent, shown?.isConnected]).toEqual([0, problem, false]);
    } else {
      expect(save().hasAttribute('aria-describedby')).toBe(false);
    }
  });

  it('stores, waits for the list to be read again, then closes', async () => {
    const stored: string[] = [];
    const list = deferred();
    const onClose = await open(
      async (name) => {
        stored.push(name);
      },
      () => list.promise,
    );
    await typeInto(field('Name'), ' Sai Dairy ');
    await click(save());
    expect(stored).toEqual(['Sai Dairy']);
    expect(onClose).not.toHaveBeenCalled();
    list.resolve();
    await settle();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['the program refuses the save', () => Promise.reject(new Error('A vendor with this name exists.')), async () => {}],
    ['the list cannot be read again', async () => {}, () => Promise.reject(new Error('The database is busy.'))],
  ])('stays open with the typed values when %s', async (_, store, reload) => {
    const onClose = await open(store, reload);
    await typeInto(field('Name'), 'Sai Dairy');
    await click(save());
    await settle();
    expect(onClose).not.toHaveBeenCalled();
    expect(field('Name').value).toBe('Sai Dairy');
    expect(save().disabled).toBe(false);
  });
});

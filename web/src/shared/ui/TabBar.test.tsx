// @vitest-environment jsdom
import { act, useState } from 'react';
import { describe, expect, it } from 'vitest';
import { domRoot, settle, stubCommands } from '../testing';
import { TabBar, tabPanelProps } from './controls';

const dom = domRoot();

type Id = 'stock' | 'recipes' | 'vendors';

function Screen() {
  const [tab, setTab] = useState<Id>('stock');
  return (
    <>
      <TabBar<Id>
        tabs={[
          { id: 'stock', label: 'Stock', count: 3 },
          { id: 'recipes', label: 'Recipes' },
          { id: 'vendors', label: 'Vendors' },
        ]}
        active={tab}
        onChange={setTab}
        panelId="stock-panel"
      />
      <div {...tabPanelProps('stock-panel', tab)}>{tab}</div>
    </>
  );
}

const tabs = () => [...document.querySelectorAll<HTMLElement>('[role="tab"]')];
const selected = () => document.querySelector('[role="tab"][aria-selected="true"]')!;

describe('tab bar', () => {
  it('names a tab by its label alone, reads the count as its description and names the panel by the chosen tab', async () => {
    stubCommands(() => null);
    await dom.render(<Screen />);
    await settle();
    const stock = tabs()[0];
    const count = stock.querySelector('.tab-count')!;
    expect(count.getAttribute('aria-hidden')).toBe('true');
    expect(document.getElementById(stock.getAttribute('aria-describedby') ?? '')).toBe(count);
    expect(stock.getAttribute('aria-controls')).toBe('stock-panel');
    const panel = document.getElementById('stock-panel')!;
    expect(panel.getAttribute('role')).toBe('tabpanel');
    expect(document.getElementById(panel.getAttribute('aria-labelledby') ?? '')).toBe(stock);
    expect(tabs().map((tab) => tab.tabIndex)).toEqual([0, -1, -1]);
  });

  it.each([
    ['ArrowRight', 'stock', 'recipes'],
    ['ArrowRight', 'vendors', 'stock'],
    ['ArrowLeft', 'stock', 'vendors'],
    ['ArrowLeft', 'recipes', 'stock'],
    ['End', 'stock', 'vendors'],
    ['Home', 'vendors', 'stock'],
  ])('%s from %s chooses and focuses %s', async (key, from, to) => {
    stubCommands(() => null);
    await dom.render(<Screen />);
    await settle();
    const start = tabs().find((tab) => tab.id.endsWith(`-tab-${from}`))!;
    await act(async () => start.click());
    await act(async () => {
      selected().dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
    });
    expect(selected().id).toBe(`stock-panel-tab-${to}`);
    expect(document.activeElement).toBe(selected());
    expect(document.getElementById('stock-panel')?.textContent).toBe(to);
  });
});

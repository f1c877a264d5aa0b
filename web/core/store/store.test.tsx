import { describe, expect, it, vi } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import { createStore } from './createStore';
import { shallowEqual, useStore } from './useStore';

describe('createStore', () => {
  it('merges partials shallowly into a new record and notifies every subscriber', () => {
    const store = createStore({ count: 1, nested: { a: 1 }, label: 'x' });
    const first = store.getState();
    const listener = vi.fn();
    const stop = store.subscribe(listener);

    store.setState({ count: 2 });
    store.setState((s) => ({ count: s.count + 10 }));
    store.setState({});

    expect(store.getState()).toEqual({ count: 12, nested: { a: 1 }, label: 'x' });
    expect(store.getState()).not.toBe(first);
    expect(store.getState().nested).toBe(first.nested);
    expect(first.count).toBe(1);
    expect(listener).toHaveBeenCalledTimes(3);

    stop();
    store.setState({ count: 0 });
    expect(listener).toHaveBeenCalledTimes(3);
  });

  it('notifies the listeners present when the change began', () => {
    const store = createStore({ n: 0 });
    const late = vi.fn();
    const calls: string[] = [];
    const stopSecond = store.subscribe(() => calls.push('second'));
    store.subscribe(() => {
      calls.push('first');
      stopSecond();
      store.subscribe(late);
    });
    store.setState({ n: 1 });
    expect(calls).toEqual(['second', 'first']);
    expect(late).not.toHaveBeenCalled();
  });
});

describe('useStore', () => {
  function setup() {
    const store = createStore({ name: 'Анна', count: 0, tags: ['a'] });
    const renders = { name: 0, summary: 0 };
    function Name() {
      renders.name++;
      return <p>{useStore(store, (s) => s.name)}</p>;
    }
    function Summary() {
      renders.summary++;
      const summary = useStore(store, (s) => ({ name: s.name, tags: s.tags }), shallowEqual);
      return <p>{`${summary.name}: ${summary.tags.join(',')}`}</p>;
    }
    render(
      <>
        <Name />
        <Summary />
      </>,
    );
    return { store, renders };
  }

  it('re-renders a view only when its selected value changes', () => {
    const { store, renders } = setup();
    const before = { ...renders };

    act(() => store.setState({ count: 5 }));
    expect(renders).toEqual(before);

    act(() => store.setState({ name: 'Борис' }));
    expect(screen.getByText('Борис')).toBeInTheDocument();
    expect(screen.getByText('Борис: a')).toBeInTheDocument();
    expect(renders).toEqual({ name: before.name + 1, summary: before.summary + 1 });

    act(() => store.setState((s) => ({ tags: [...s.tags, 'b'] })));
    expect(screen.getByText('Борис: a,b')).toBeInTheDocument();
    expect(renders.name).toBe(before.name + 1);
  });
});

describe('shallowEqual', () => {
  it.each([
    [{ a: 1, b: 'x' }, { a: 1, b: 'x' }, true],
    [{ a: 1 }, { a: 1, b: undefined }, false],
    [{ a: [1] }, { a: [1] }, false],
    [[1, 2], [1, 2], true],
    [[1, 2], { 0: 1, 1: 2 }, false],
    [null, {}, false],
    [NaN, NaN, true],
  ])('%j and %j → %s', (a, b, equal) => {
    expect(shallowEqual<unknown>(a, b)).toBe(equal);
  });
});

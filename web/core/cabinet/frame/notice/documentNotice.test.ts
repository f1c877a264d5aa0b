import { describe, expect, it } from 'vitest';
import type { ConsentDocument } from '../../../api/catalog/consentApi';
import { localStore } from '../../../auth/browserStorage';
import { laterKey, noticeCandidate, noticeText, postponed, safeDocumentUrl } from './documentNotice';

const offer: ConsentDocument = {
  doc_type: 'offer',
  title: 'Договор-оферта',
  url: '/legal/offer/',
  version: '2025-01-15',
  bound: true,
  pending_version: null,
  pending_accepted: false,
  pending_effective_from: null,
};
const policy: ConsentDocument = {
  ...offer,
  doc_type: 'pdn_policy',
  title: 'Политика',
  version: '2024-09-01',
};

describe('document notice', () => {
  it('asks about a pending edition first, then an edition in force not accepted', () => {
    expect(noticeCandidate([offer, policy])).toBeNull();
    const unbound = { ...policy, bound: false };
    const pending = {
      ...policy,
      pending_version: '2030-03-01',
      pending_effective_from: '2030-02-28T21:00:00.000Z',
    };
    expect(noticeCandidate([{ ...offer, bound: false }, pending])).toMatchObject({
      version: '2030-03-01',
      pending: true,
    });
    expect(noticeCandidate([offer, { ...pending, pending_accepted: true }, unbound])?.version).toBe(
      '2024-09-01',
    );
    expect(noticeText(noticeCandidate([pending])!)).toBe(
      'С 1 марта действует новая редакция документа «Политика». Работа в кабинете после этой даты означает согласие с ней (п. 11.2).',
    );
    expect(noticeText(noticeCandidate([{ ...pending, pending_effective_from: null }])!)).toContain(
      'С даты вступления в силу действует',
    );
  });

  it('"Позже" hides one type and version for 24 hours', () => {
    const first = noticeCandidate([{ ...offer, pending_version: 'v2' }])!;
    const newer = noticeCandidate([{ ...offer, pending_version: 'v3' }])!;
    const now = 1_800_000_000_000;
    localStore.set(laterKey(first), String(now - 86_399_000));
    expect(postponed(localStore, first, now)).toBe(true);
    expect(postponed(localStore, newer, now)).toBe(false);
    expect(postponed(localStore, first, now + 2_000)).toBe(false);
  });

  it('opens only web pages and pages of this site', () => {
    const origin = 'http://127.0.0.1:5000';
    expect(safeDocumentUrl('/legal/offer/', origin)).toBe('http://127.0.0.1:5000/legal/offer/');
    expect(safeDocumentUrl('https://example.org/offer.pdf', origin)).toBe('https://example.org/offer.pdf');
    expect(safeDocumentUrl('javascript:alert(1)', origin)).toBeNull();
    expect(safeDocumentUrl('data:text/html,hi', origin)).toBeNull();
    expect(safeDocumentUrl('app://localhost/legal/', 'app://localhost')).toBe('app://localhost/legal/');
  });
});

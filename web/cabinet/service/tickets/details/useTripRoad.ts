// The technician's position on the way to the ticket: the trip as the Service API knows it, moved on
// by live points, and asked again while the live points are quiet.
import { useEffect, useRef, useState } from 'react';
import { liveChannel } from '../../../../core/live/liveChannel';
import { frameFields } from '../../../../core/live/liveTypes';
import { detailsApi, type TripPoint, type TripRoad } from './detailsApi';
import { replacesPoint } from './detailsRules';
import { useSectionData } from './useSectionData';

export const quietMs = 30_000;
export const pollMs = 5_000;

/** A live frame's point for this ticket, or null. */
export function pointOfFrame(payload: Record<string, unknown>, ticketId: string): TripPoint | null {
  if (String(payload.ticketId ?? '') !== ticketId) return null;
  const lat = Number(payload.lat);
  const lng = Number(payload.lng);
  const routeVersion = Number(payload.routeVersion);
  if (!Number.isFinite(lat) || !Number.isFinite(lng) || typeof payload.at !== 'string') return null;
  return {
    ...(payload as unknown as TripPoint),
    lat,
    lng,
    routeVersion: Number.isFinite(routeVersion) ? routeVersion : 0,
  };
}

export interface TripView {
  road: TripRoad | null;
  point: TripPoint | null;
}

export function useTripRoad(ticketId: string, enRoute: boolean): TripView {
  const [refresh, setRefresh] = useState(0);
  const road = useSectionData<TripRoad>(
    enRoute ? `trip:${ticketId}` : null,
    (signal) => detailsApi.trip(ticketId, signal),
    refresh,
  );
  const [live, setLive] = useState<{ ticketId: string; point: TripPoint } | null>(null);
  const lastLive = useRef(0);

  useEffect(() => {
    if (!enRoute) return;
    lastLive.current = Date.now();
    const off = liveChannel.on((frame) => {
      if (frame.event !== 'trip_point') return;
      const point = pointOfFrame(frameFields(frame), ticketId);
      if (!point) return;
      lastLive.current = Date.now();
      setLive((shown) =>
        shown && shown.ticketId === ticketId && !replacesPoint(shown.point, point)
          ? shown
          : { ticketId, point },
      );
    });
    liveChannel.start();
    const timer = window.setInterval(() => {
      if (Date.now() - lastLive.current >= quietMs) setRefresh((n) => n + 1);
    }, pollMs);
    return () => {
      off();
      window.clearInterval(timer);
    };
  }, [ticketId, enRoute]);

  const fetched = road.data?.point ?? null;
  const livePoint = live && live.ticketId === ticketId ? live.point : null;
  let point = fetched;
  if (livePoint && replacesPoint(fetched, livePoint)) point = livePoint;
  return { road: road.data, point };
}

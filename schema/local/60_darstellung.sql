-- Default scoreboard layout for a 1920 x 1080 screen read from the far end of a hall: the
-- competition on top under two logos, a bar, the long team names, the club graphics beside
-- huge goals with the separator, the short names under the graphics, the remaining time with
-- the half, the game name, and the standings below with four headers and eight rows (graphic,
-- place and team, games, points, goals, goal difference). Colours are '#RRGGBB'; highlighted
-- standings cells (the two playing teams, with live standings on) turn orange-red.
-- Table cells and headers hide while a game added at the matchday is shown (Ausblenden '1').
-- Logo and picture elements show only once the installation stores a picture in BildBlob.
-- The 'Zweit:' rows belong to a secondary layout this scoreboard does not show.

insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Hintergrund-Spiel', null, null, null, null, '#0B1F3A', null, null, '1', '0', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Logo-Spiel', 20, 10, 90, 84, null, null, null, '1', '0', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Logo2-Spiel', 1810, 10, 90, 84, null, null, null, '1', '0', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Logo3-Spiel', 20, 10, 90, 84, null, null, null, '0', '0', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Logo4-Spiel', 1810, 10, 90, 84, null, null, null, '0', '0', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Bild-Spiel', 0, 0, null, null, null, null, null, '0', '0', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Wettbewerb-Spiel', 120, 10, 1680, 84, '#FFFFFF', null, 64, '1', '0', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Linie-Spiel', 0, 102, 1920, 8, '#FFD200', null, null, '1', '0', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Name-Lang-Links', 20, 120, 920, 70, '#FFFFFF', null, 56, '1', '0', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Name-Lang-Rechts', 980, 120, 920, 70, '#FFFFFF', null, 56, '1', '0', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Grafik-Links', 60, 215, 220, 220, null, null, null, '1', '0', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Grafik-Rechts', 1640, 215, 220, 220, null, null, null, '1', '0', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Name-Kurz-Links', 40, 445, 260, 52, '#B4C8E6', null, 40, '1', '0', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Name-Kurz-Rechts', 1620, 445, 260, 52, '#B4C8E6', null, 40, '1', '0', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tore-Links', 300, 190, 520, 300, '#FFD200', null, 280, '1', '0', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Trennung-Tore', 820, 190, 280, 300, '#FFD200', null, 280, '1', '0', '1', ':');
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tore-Rechts', 1100, 190, 520, 300, '#FFD200', null, 280, '1', '0', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Zeit', 660, 492, 600, 160, '#FFFFFF', null, 150, '1', '0', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Halbzeit', 200, 540, 130, 72, '#FFFFFF', null, 60, '1', '0', '2', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Text: Hälfte', 330, 540, 330, 72, '#FFFFFF', null, 60, '1', '0', '0', '. Halbzeit');
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Spielname', 1260, 540, 640, 72, '#B4C8E6', null, 52, '1', '0', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('TextSpiele-Spiel', 1240, 662, 150, 42, '#B4C8E6', null, 34, '1', '1', '1', 'Sp.');
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('TextPunkte-Spiel', 1400, 662, 150, 42, '#B4C8E6', null, 34, '1', '1', '1', 'Pkt.');
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('TextTore-Spiel', 1560, 662, 150, 42, '#B4C8E6', null, 34, '1', '1', '1', 'Tore');
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('TextDifferenz-Spiel', 1720, 662, 170, 42, '#B4C8E6', null, 34, '1', '1', '1', 'Diff.');
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Zweit:TextSpiele-Spiel', 1240, 662, 150, 42, '#B4C8E6', null, 34, '0', '1', '1', 'Sp.');
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Zweit:TextPunkte-Spiel', 1400, 662, 150, 42, '#B4C8E6', null, 34, '0', '1', '1', 'Pkt.');
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Zweit:TextTore-Spiel', 1560, 662, 150, 42, '#B4C8E6', null, 34, '0', '1', '1', 'Tore');
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Zweit:TextDifferenz-Spiel', 1720, 662, 170, 42, '#B4C8E6', null, 34, '0', '1', '1', 'Diff.');
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Grafik1-Spiel', 40, 708, 52, 42, null, null, null, '1', '1', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Platz1-Spiel', 104, 708, 1120, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '0', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Anzahlspiele1-Spiel', 1240, 708, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Punkte1-Spiel', 1400, 708, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tore1-Spiel', 1560, 708, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tordifferenz1-Spiel', 1720, 708, 170, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Grafik2-Spiel', 40, 754, 52, 42, null, null, null, '1', '1', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Platz2-Spiel', 104, 754, 1120, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '0', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Anzahlspiele2-Spiel', 1240, 754, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Punkte2-Spiel', 1400, 754, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tore2-Spiel', 1560, 754, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tordifferenz2-Spiel', 1720, 754, 170, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Grafik3-Spiel', 40, 800, 52, 42, null, null, null, '1', '1', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Platz3-Spiel', 104, 800, 1120, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '0', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Anzahlspiele3-Spiel', 1240, 800, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Punkte3-Spiel', 1400, 800, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tore3-Spiel', 1560, 800, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tordifferenz3-Spiel', 1720, 800, 170, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Grafik4-Spiel', 40, 846, 52, 42, null, null, null, '1', '1', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Platz4-Spiel', 104, 846, 1120, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '0', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Anzahlspiele4-Spiel', 1240, 846, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Punkte4-Spiel', 1400, 846, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tore4-Spiel', 1560, 846, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tordifferenz4-Spiel', 1720, 846, 170, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Grafik5-Spiel', 40, 892, 52, 42, null, null, null, '1', '1', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Platz5-Spiel', 104, 892, 1120, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '0', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Anzahlspiele5-Spiel', 1240, 892, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Punkte5-Spiel', 1400, 892, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tore5-Spiel', 1560, 892, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tordifferenz5-Spiel', 1720, 892, 170, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Grafik6-Spiel', 40, 938, 52, 42, null, null, null, '1', '1', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Platz6-Spiel', 104, 938, 1120, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '0', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Anzahlspiele6-Spiel', 1240, 938, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Punkte6-Spiel', 1400, 938, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tore6-Spiel', 1560, 938, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tordifferenz6-Spiel', 1720, 938, 170, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Grafik7-Spiel', 40, 984, 52, 42, null, null, null, '1', '1', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Platz7-Spiel', 104, 984, 1120, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '0', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Anzahlspiele7-Spiel', 1240, 984, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Punkte7-Spiel', 1400, 984, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tore7-Spiel', 1560, 984, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tordifferenz7-Spiel', 1720, 984, 170, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Grafik8-Spiel', 40, 1030, 52, 42, null, null, null, '1', '1', null, null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Platz8-Spiel', 104, 1030, 1120, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '0', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Anzahlspiele8-Spiel', 1240, 1030, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Punkte8-Spiel', 1400, 1030, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tore8-Spiel', 1560, 1030, 150, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);
insert into darstellung (name, links, oben, breite, hoehe, farbe, farbeblitztabelle, groesse, sichtbar, ausblenden, ausrichtung, text)
  values ('Tordifferenz8-Spiel', 1720, 1030, 170, 44, '#FFFFFF', '#FF5A3C', 40, '1', '1', '1', null);

commit;

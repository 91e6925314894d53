-- Repository schema of the embedded repository (SQLite).
-- Date-times are UTC text "YYYY-MM-DD HH:MM:SS.mmm". This repository fills
-- CREATE_DATE and MODIFY_DATE by column defaults (the server does not write
-- them on insert): DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')).

CREATE TABLE KORVESSA_CONTROL (
  LASTBOOT_DATE TEXT NULL,
  BOOT_COUNT INTEGER NOT NULL DEFAULT 0,
  MINIMUM_VERSION INTEGER NOT NULL,
  CURRENT_VERSION INTEGER NOT NULL
);
INSERT INTO KORVESSA_CONTROL (LASTBOOT_DATE, BOOT_COUNT, MINIMUM_VERSION, CURRENT_VERSION)
  VALUES (NULL, 0, 196612, 196612);

-- One row, read by the connection validation statement "select 1 from dual".
CREATE TABLE DUAL (DUMMY TEXT NOT NULL);
INSERT INTO DUAL (DUMMY) VALUES ('X');

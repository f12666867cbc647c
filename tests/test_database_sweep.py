"""A sample of the sweep of PROJ's database (tests/database_sweep.py): every
200th CRS, in every form GDAL writes, as target and as source, gives GDAL's
own outcome; none is refused where GDAL reads it."""
import io
import os

import pytest

import database_sweep

EVERY = 200


@pytest.mark.skipif(not os.path.isfile(database_sweep.DATABASE), reason="no PROJ database")
@pytest.mark.parametrize("offset", [0, EVERY // 2])
def test_a_sample_of_the_database_reads_as_gdal_reads_it(offset):
    out = io.StringIO()
    counts = database_sweep.sweep(database_sweep.codes()[offset::EVERY], out, progress=False)
    assert counts["crs"] > 50 and counts["texts"] > 10 * counts["crs"], counts
    differing = [line for line in out.getvalue().splitlines() if '"same": false' in line]
    assert counts["refused"] == 0 and counts["differ"] == 0, (counts, differing[:5])

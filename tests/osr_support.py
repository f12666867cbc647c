"""GDAL spatial references as the projection tests build them: from an EPSG
code or any text GDAL reads, in the traditional GIS axis order; and the
content of a deformation model file, which the tests and the fuzzing write
for PROJ to find; and the outcome of a call, compared with GDAL's own."""
import json

from osgeo import osr


def reference(value):
    srs = osr.SpatialReference()
    if isinstance(value, int):
        srs.ImportFromEPSG(value)
    else:
        srs.SetFromUserInput(value)
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return srs


def outcome(call):
    """What a call returns, or its exception's type and text."""
    try:
        return call()
    except Exception as e:
        return f"{type(e).__name__}: {e}"


def deformation_model(grid):
    """A deformation model file whose one component's grid is `grid`."""
    box = {"type": "bbox", "parameters": {"bbox": [-180, -90, 180, 90]}}
    return json.dumps({
        "file_type": "deformation_model_master_file", "format_version": "1.0",
        "source_crs": "EPSG:4326", "target_crs": "EPSG:4326", "definition_crs": "EPSG:4326",
        "horizontal_offset_unit": "metre", "horizontal_offset_method": "addition", "extent": box,
        "time_extent": {"first": "1900-01-01T00:00:00Z", "last": "2050-01-01T00:00:00Z"},
        "components": [{"displacement_type": "horizontal", "uncertainty_type": "none", "extent": box,
                        "spatial_model": {"type": "GeoTIFF", "interpolation_method": "bilinear",
                                          "filename": grid},
                        "time_function": {"type": "constant", "parameters": {}}}]})
